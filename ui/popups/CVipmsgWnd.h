// The VIP customer-service chat: a panel in the middle of the game window with a painted title
// bar (icon, status line, close button) above the chat page. The game window makes it when the
// customer-service library has answered the chat page's address and closes it on message 1230.
// The page sets the status line ("DialogBoxTopInfo") and may ask to be closed ("API_close");
// links it opens in new windows go to the default browser.
#pragma once

#include <string>
#include <string_view>

#include "platform/Wnd.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinText.h"
#include "web/CJSDispatch.h"
#include "web/CWebBrowser.h"

class CSlignGame;

inline constexpr int kChatBrowserId = 153;
inline constexpr int kChatWidth = 831;
inline constexpr int kChatHeight = 673;
inline constexpr int kChatTitleHeight = 30;
inline constexpr const char* kChatConnectingText = "连接客服中...";
// What the panel says, in its title bar and its page area, when the chat page cannot be loaded.
inline constexpr const char* kChatUnavailableText = "客服暂时无法连接";
// How long a chat the player asked for waits for its page before it says so.
inline constexpr UINT kChatLoadDeadlineMs = 15000;

// What a "DialogBoxTopInfo" parameter ("name|state|...") does to the status line `current`.
struct TopInfo {
  bool changed = false;       // false: a parameter without "|" leaves everything as it was
  std::string statusText;     // the new status line
  bool stopBlinking = false;  // the agent is not online: the VIP button stops blinking
};
TopInfo ParseTopInfo(std::string_view parameter, std::string_view current);

class CVipmsgWnd : public CWnd, public IJSDispatch, public CWebEvents {
 public:
  // Nothing is made yet: Create makes the window. `showOnLoad` non-zero shows the panel once its
  // page has loaded.
  CVipmsgWnd(CSlignGame* game, std::string pageUrl, int showOnLoad);
  ~CVipmsgWnd() override;

  // Creates the panel, hidden, centred in the game window, with its page loading. False when it
  // could not be made; the caller then deletes the object. Once made, the panel deletes itself
  // when its window goes.
  bool Create();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The page's calls.
  void OnApiClose() override;
  void OnDialogBoxTopInfo(std::string parameter) override;
  // The page's events.
  void OnDocumentComplete(const std::string& url) override;
  void OnNavigateError(const std::string& url) override;
  void OnNewWindow3(const std::string& url, bool* cancel) override;
  void OnWindowClosing() override;

  // Keeps the panel at its place inside the game window after the game window moved.
  void FollowGameWindow();
  // The player asks for the chat: a loaded page shows at once, a loading one once it has
  // loaded, and a page that could not be loaded is loaded again.
  void Open();
  // Its page could not be loaded, and the panel says so.
  bool Unavailable() const { return page_ == Page::kFailed; }

  const std::string& StatusText() const { return statusText_; }
  const std::string& PageUrl() const { return pageUrl_; }
  const CWebBrowser& Browser() const { return browser_; }

  int width = kChatWidth;
  int height = kChatHeight;
  int closeState = 0;  // 0 normal, 1 hover, 2 pressed
  RECT closeButton{};

 protected:
  void PostNcDestroy() override;

 private:
  int OnCreate();
  void OnPaint();
  void OnMouseMove(POINT p);
  void OnLButtonDown(POINT p);
  void OnLButtonUp(POINT p);
  void OnDestroy();
  // Asks the game window to close the chat, as the close button does.
  void RequestClose();
  // Loads the chat page, and gives it until the deadline when the player waits for it.
  void LoadPage();
  // The chat page could not be loaded (or not in time): the panel shows its own line instead.
  void ShowUnavailable();
  // Puts the panel at its place in the game window: centred until the player drags it, then
  // where the player left it, pulled in as far as the game window is too small for it now.
  void PlaceInGame();
  // `offset` from the game window's top-left corner, moved to lie inside the game window.
  POINT VisibleOffset(POINT offset) const;

  enum class Page { kLoading, kLoaded, kFailed };

  HWND game_;
  Page page_ = Page::kLoading;
  std::string pageUrl_;
  int showOnLoad_;
  std::string statusText_ = kChatConnectingText;
  SkinImage iconImage_, closeImage_, titleImage_;
  SkinFont captionFont_;
  CWebCtrlInterFace* site_;
  CWebBrowser browser_;
  // Dragging by the title bar: where the pointer and the panel were when the press began.
  bool dragging_ = false;
  POINT dragPointer_{};
  POINT dragOffset_{};
  bool dragged_ = false;
  POINT offset_{};  // where the player dragged the panel to in the game window
};
