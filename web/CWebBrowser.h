// A page inside a window: the browser view, its site, and the events the window handles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Browser.h"
#include "platform/Wnd.h"
#include "web/CWebCtrlInterFace.h"

// The engine's events as a page window receives them; each does nothing unless overridden.
class CWebEvents {
 public:
  virtual ~CWebEvents() = default;
  virtual void OnTitleChange(const std::string& /*title*/) {}
  // A pop-up the player's click asked for (a link with a target, a form, window.open); those a
  // script makes on its own never get here. Left uncancelled, it opens in the default browser.
  virtual void OnNewWindow3(const std::string& /*url*/, bool* /*cancel*/) {}
  // The page or one of its frames is about to navigate.
  virtual void OnBeforeNavigate2(const std::string& /*url*/, bool* /*cancel*/) {}
  virtual void OnNavigateComplete2(const std::string& /*url*/) {}
  // The page's own address could not be loaded (refused, unreachable); no document completes.
  virtual void OnNavigateError(const std::string& /*url*/) {}
  virtual void OnDocumentComplete(const std::string& /*url*/) {}
  virtual void OnWindowClosing() {}
};

class CWebBrowser {
 public:
  CWebBrowser() = default;
  ~CWebBrowser() { DestroyWindow(); }
  CWebBrowser(const CWebBrowser&) = delete;
  CWebBrowser& operator=(const CWebBrowser&) = delete;

  // Creates the view in `parent` (client rectangle `rect`) with the site's style and script
  // object; the view holds a reference on the site while it lives. Documents of `trustedOrigins`
  // and of the origin of the first address navigated to may use the script object. With
  // `revealWhenDrawn` the parent window, shown, comes on screen only once the view has drawn its
  // page (a panel that is nothing but its page). Without `accelerated` the page is painted
  // plainly, without the engine's compositor (see platform::BrowserParams).
  bool Create(CWnd* parent, const RECT& rect, int controlId, CWebCtrlInterFace* site,
              std::vector<std::string> trustedOrigins, bool revealWhenDrawn = false,
              bool accelerated = true);
  bool Exists() const { return view_ != nullptr; }
  int ControlId() const { return controlId_; }

  void Navigate(const std::string& url);
  void Refresh();
  void Stop();
  void MoveWindow(const RECT& rect);
  void ShowWindow(bool visible);
  void SetFocus();
  void TrimMemory();
  std::string LocationURL() const;
  // Destroys the view and lets go of the site.
  void DestroyWindow();

  // Handles a WM_BROWSEREVENT of this view: the window's events, and the page's script calls
  // for the site's script object. False when the message belongs to another view.
  bool OnBrowserEvent(WPARAM wParam, LPARAM lParam, CWebEvents* events);

 private:
  bool CallerTrusted(const std::string& origin) const;

  std::unique_ptr<platform::NativeBrowser> view_;
  CWebCtrlInterFace* site_ = nullptr;
  int controlId_ = 0;
  bool navigated_ = false;
  std::vector<std::string> trusted_;
};
