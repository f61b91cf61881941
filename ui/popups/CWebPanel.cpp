#include "ui/popups/CWebPanel.h"

#include "platform/Platform.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"

CWebPanel::CWebPanel(SIZE size, int controlId)
    : site_(new CWebCtrlInterFace(true)), size_(size), controlId_(controlId) {
  site_->SetScriptObject(new CJSDispatch(this));
  site_->AddRef();
}

CWebPanel::~CWebPanel() {
  browser_.DestroyWindow();
  if (site_ != nullptr) site_->Release();
}

bool CWebPanel::Create(CSlignGame* game) {
  if (game == nullptr || game->GetSafeHwnd() == kNoWindow) return false;
  game_ = game;
  // A window that could not be made leaves its object to the caller.
  return CreateEx(WS_EX_TOOLWINDOW, "", WS_POPUP, RECT{0, 0, 0, 0}, game);
}

void CWebPanel::PostNcDestroy() {
  delete this;
}

int CWebPanel::OnCreate() {
  CSlignGame* game = game_.get();
  if (game == nullptr) return -1;
  FollowGame();
  // The page fills the panel; the panel paints nothing of its own, so it comes on screen only
  // once the page has been drawn. Painted plainly, not through the engine's compositor: a
  // composited view put on screen may present one black frame before its page on a busy machine.
  if (!browser_.Create(this, RECT{0, 0, size_.cx, size_.cy}, controlId_, site_, {},
                       /*revealWhenDrawn=*/true, /*accelerated=*/false)) {
    return -1;
  }
  // Only the documents of the panel's own first address may use its script object.
  browser_.Navigate(PageUrl());
  return 0;
}

void CWebPanel::OnDestroy() {
  if (site_ != nullptr) {
    site_->Release();
    site_ = nullptr;
  }
  browser_.DestroyWindow();
}

void CWebPanel::FollowGame() {
  CSlignGame* game = game_.get();
  if (game == nullptr || GetSafeHwnd() == kNoWindow) return;
  RECT frame;
  game->GetWindowRect(&frame);
  POINT at = Placement({frame.Width(), frame.Height()});
  game->ClientToScreen(&at);
  MoveWindow(at.x, at.y, size_.cx, size_.cy, TRUE);
}

void CWebPanel::FollowGameVisibility(bool gameVisible) {
  if (!revealed_) return;
  ShowWindow(gameVisible ? SW_SHOW : SW_HIDE);
}

void CWebPanel::OnDocumentComplete(const std::string& url) {
  // The engine puts an empty document in place of an address it refuses; only a page counts.
  if (!platform::IsWebAddress(url)) return;
  revealed_ = true;
  CSlignGame* game = game_.get();
  if (game != nullptr && game->IsWindowVisible()) ShowWindow(SW_SHOW);
}

void CWebPanel::PostToGame(UINT message) {
  // Without a game window the request goes nowhere.
  if (CSlignGame* game = game_.get()) game->PostMessage(message);
}

BOOL CWebPanel::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) {
    if (CMainWnd* launcher = TheLauncher()) launcher->AskExit();
    return TRUE;
  }
  // Everything else goes on to the page.
  return FALSE;
}

LRESULT CWebPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        OnDesktopClose();
        return 0;
      }
      break;
    case platform::WM_BROWSEREVENT:
      if (browser_.OnBrowserEvent(wParam, lParam, this)) return 0;
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
