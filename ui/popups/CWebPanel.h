// A page panel of the game window: a small tool window that lies over the game window's client
// area at a point set by the game window's size, shows one page with a script object, and stays
// hidden until that page has loaded; shown, it comes on screen once the page has been drawn (the
// player never sees an empty frame). The game window holds it by a WndRef, keeps it at its point
// when it moves or changes size, hides and shows it with itself, and ends it with WM_CLOSE; the
// panel deletes itself once its window is gone.
#pragma once

#include <string>

#include "platform/Wnd.h"
#include "platform/WndRef.h"
#include "web/CJSDispatch.h"
#include "web/CWebBrowser.h"

class CSlignGame;

class CWebPanel : public CWnd, public IJSDispatch, public CWebEvents {
 public:
  ~CWebPanel() override;

  // Creates the window, hidden, over `game` with its page loading. False when it could not be
  // made; the caller then deletes the object.
  bool Create(CSlignGame* game);

  // Back over its point of the game window, which it takes from the game window's size now
  // (after the game window moved, was resized, maximised or restored).
  void FollowGame();
  // The game window was shown or hidden: a panel whose page has loaded goes with it.
  void FollowGameVisibility(bool gameVisible);
  // A document of the page has completed.
  bool Revealed() const { return revealed_; }
  int ControlId() const { return controlId_; }
  const CWebBrowser& Browser() const { return browser_; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnDocumentComplete(const std::string& url) override;

 protected:
  CWebPanel(SIZE size, int controlId);
  // The address the panel opens, and its point in the game window (from the game window's
  // outer size).
  virtual std::string PageUrl() const = 0;
  virtual POINT Placement(SIZE gameSize) const = 0;
  // The desktop asks the panel to close (the window manager's close button or Alt+F4).
  virtual void OnDesktopClose() = 0;
  // Posts a message to the game window that holds the panel.
  void PostToGame(UINT message);
  void PostNcDestroy() override;

 private:
  int OnCreate();
  void OnDestroy();

  WndRef<CSlignGame> game_;
  CWebCtrlInterFace* site_;
  CWebBrowser browser_;
  SIZE size_;
  int controlId_;
  bool revealed_ = false;
};
