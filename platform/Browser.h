// A browser view inside a window: the page engine's events reach the owning window as
// WM_BROWSEREVENT messages, sent on the user-interface thread, whose lParam points at a
// BrowserEvent; events that can be cancelled read the event's `cancel` after the window answered.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Win.h"

namespace platform {

inline constexpr UINT WM_BROWSEREVENT = 0x8000 + 0x101;  // in the application's message range

enum class BrowserEventKind {
  kTitleChange,       // text: the new title
  kNewWindow,         // url, userGesture: window.open, a link or form with a target; cancel it
  kBeforeNavigate,    // url: the view or one of its frames is about to navigate; cancel it
  kNavigateComplete,  // url: the main frame committed to it
  kDocumentComplete,  // url: the main frame's document finished loading
  kLoadFailed,        // url: the main frame's load failed (refused, unreachable, ...); no document
  kWindowClosing,     // the page called window.close()
  kScriptCall,        // the page called the script object: op, args (already resolved)
  kProcessGone,       // the page's process ended; the view reloads once
};

struct BrowserEvent {
  int controlId = 0;
  BrowserEventKind kind = BrowserEventKind::kTitleChange;
  std::string url;
  std::string text;
  bool cancel = false;
  bool userGesture = false;  // the player's click asked for it, not the page's script alone
  // Script calls.
  int op = -1;
  std::vector<std::string> args;
  std::string origin;  // the calling document's origin
  int64_t sentUs = 0;  // when the page made the call, on the monotonic clock (0: unknown)
};

struct BrowserParams {
  int controlId = 0;
  RECT rect;                  // client coordinates of the parent window
  bool noScroll = false;      // show the page without scroll bars
  bool scriptObject = false;  // install window.external for trusted documents
  // The window that holds the view comes on screen only once the view has drawn its page: the
  // engine paints a view only while it is on show, so the window is mapped but kept invisible
  // until a frame of the page is there, and never shows an empty view (page panels). A backend
  // without such a delay shows the window at once.
  bool revealWhenDrawn = false;
  // The engine draws the page through its accelerated compositor (layers kept as textures, for
  // animation-heavy pages such as the game's). Off, the page is painted plainly into the view:
  // what it shows is the same, and its process keeps no layer textures and no cache of them,
  // which for a page that stays loaded while hidden is most of its memory.
  bool accelerated = true;
  // Origins ("scheme://host[:port]") whose documents may use the script object, decided by each
  // document's security origin (a sandboxed frame's is opaque and never trusted); the origin of
  // the first address the view navigates to is added to them. They hold for this view alone.
  std::vector<std::string> trustedOrigins;
};

class NativeBrowser {
 public:
  virtual ~NativeBrowser() = default;
  virtual void Navigate(const std::string& url) = 0;
  virtual void Refresh() = 0;
  virtual void Stop() = 0;
  virtual void SetRect(const RECT& rect) = 0;
  virtual void Show(bool visible) = 0;
  virtual void Focus() = 0;
  virtual std::string Url() const = 0;
  // Lets the page release what memory it can (after a document completed).
  virtual void TrimMemory() = 0;
};

// Kinds of website data the page engine keeps for the program's pages.
enum WebsiteData : uint32_t {
  kWebsiteMemoryCache = 1u << 0,
  kWebsiteDiskCache = 1u << 1,
  kWebsiteOfflineAppCache = 1u << 2,
  kWebsiteSessionStorage = 1u << 3,
  kWebsiteLocalStorage = 1u << 4,
  kWebsiteIndexedDb = 1u << 5,
  kWebsiteCookies = 1u << 6,
  kWebsiteServiceWorkers = 1u << 7,
  kWebsiteDomCache = 1u << 8,
  kWebsiteHsts = 1u << 9,
  kWebsiteOther = 1u << 10,  // whatever else the engine keeps (tracking data, device salts)
  kWebsiteAll = (1u << 11) - 1,
};

// Clears the engine's website data of the given kinds, for every site. Any thread may call it;
// it returns once the engine is done, false when it failed or the engine keeps no data (no page
// was ever made).
bool ClearWebsiteData(uint32_t kinds);
// Asks the processes that run the program's pages to give back what memory they can; any thread.
void TrimWebProcesses();

}  // namespace platform
