// The WebBrowser control ("Shell.Explorer.2") in a native window, hosted by a client site of
// our own: no context menu, no border, scroll bars only when asked, silent (no script-error or
// other dialogs), and the page's script object offered through the site's GetExternal. The
// control's events reach a WebBrowserEvents on the user-interface thread, during the control's
// own calls. Plain C++ (no <windows.h>): text is UTF-8, windows are intptr_t.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/api/External.h"

namespace w32 {

class WebBrowserEvents {
 public:
  virtual ~WebBrowserEvents() = default;
  // The control or one of its frames is about to navigate to `url`; true cancels it.
  virtual bool BeforeNavigate(const std::string& url) = 0;
  // The page asks for a new window for `url` (window.open, a link or form with a target); the
  // control never opens one itself. `userGesture`: the player's action asked for it.
  virtual void NewWindow(const std::string& url, bool userGesture) = 0;
  // The main frame committed to `url`, finished its document, or could not load `url`.
  virtual void NavigateComplete(const std::string& url) = 0;
  virtual void DocumentComplete(const std::string& url) = 0;
  virtual void NavigateError(const std::string& url) = 0;
  virtual void TitleChange(const std::string& title) = 0;
  // The page called window.close(); the control stays, its window decides.
  virtual void WindowClosing() = 0;
  // Whether the document now shown at `documentUrl` ("" when there is none) gets the script
  // object; asked each time a page reaches for window.external.
  virtual bool OffersScriptObject(const std::string& documentUrl) = 0;
};

struct WebRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class WebBrowser {
 public:
  // Makes the control as a child of `parent` (client rectangle `rect`). `script`, when given,
  // answers window.external for the documents `events` allows. Both must outlive the control.
  // Nothing when the control cannot be made (no such control on the system, or the thread is
  // in a multithreaded apartment). The first view of a thread puts it in a single-threaded
  // apartment (COM initialised apartment-threaded), where it stays for the thread's life.
  static std::unique_ptr<WebBrowser> Create(intptr_t parent, const WebRect& rect, bool noScroll,
                                            WebBrowserEvents* events, ScriptObject* script);
  ~WebBrowser();
  WebBrowser(const WebBrowser&) = delete;
  WebBrowser& operator=(const WebBrowser&) = delete;

  void Navigate(const std::string& url);
  void Refresh();
  void Stop();
  void SetRect(const WebRect& rect);
  void Show(bool visible);
  void Focus();
  // The control's address (its LocationURL), "" before any.
  std::string LocationUrl() const;
  // The address of the main frame's current document (the control's own address when it holds
  // no document); "" before any.
  std::string DocumentUrl() const;
  // The control's own window (its in-place window), 0 when it has none.
  intptr_t ControlWindow() const;
  // The control itself (its IUnknown, no reference added), for tests that stand in for the
  // page or the engine.
  void* Control() const;
  // Whether `hwnd` is the control's window or one inside it.
  bool Holds(intptr_t hwnd) const;
  // Hands a key or mouse message for a window inside the control to the control's accelerator
  // handling (its keyboard navigation and shortcuts); true when the control used it.
  bool HandleAccelerator(intptr_t hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

  struct Parts;

 private:
  explicit WebBrowser(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

// Sets the control's document mode for the program: FEATURE_BROWSER_EMULATION under
// HKEY_CURRENT_USER for `executableName` ("mrxolbendifavq.exe") to `mode` (11001: the newest
// engine's standards mode). Read by the control when it is first made in a process.
bool SetBrowserEmulation(const std::string& executableName, uint32_t mode);
// The value stored for `executableName`, or 0.
uint32_t BrowserEmulation(const std::string& executableName);

}  // namespace w32
