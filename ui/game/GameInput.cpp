// The caption's pointer handling: hover looks, presses and releases of the buttons, dragging by
// the caption, the boss-key tooltip, the actions the buttons ask for, and the animation frames
// the workers post.
#include "platform/Platform.h"
#include "ui/dialogs/CBosskey.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"

void CSlignGame::RefreshHover() {
  for (int id = kSelectServerButton; id <= kPayButton; ++id) {
    if (id == hoverId) continue;
    if (id == kVipButton && vipBlinking) continue;
    buttonState[static_cast<size_t>(id)] = 0;
  }
  const bool clearing = worker_ && worker_->clearingCache != 0;
  for (const RECT& r : HoverRefreshRects(*this, clearing)) InvalidateRect(r);
}

void CSlignGame::OnMouseMove(POINT p) {
  // The resize border is the frame, not the client area: the pointer gets the edge's cursor
  // there, and for the caption it has left the window.
  RECT client;
  GetClientRect(&client);
  const int hit = BorderHitTest(client, p);
  SendMessage(WM_SETCURSOR, static_cast<WPARAM>(GetSafeHwnd()), MAKELPARAM(hit, WM_MOUSEMOVE));
  if (hit != HTCLIENT) {
    if (trackingMouse != 0) OnMouseLeave();
    return;
  }

  const CMainWnd* launcher = TheLauncher();
  const PointerTarget target =
      FindPointerTarget(*this, p, serviceReceived, vipBlinking, AccountBound());
  if (target.hideTip) HideTip();
  if (target.showTip) ShowTip(launcher != nullptr ? launcher->hotKeyName : "");
  if (target.hoverId != kNoButton) {
    int& state = buttonState[static_cast<size_t>(target.hoverId)];
    if (state == 0) {
      hoverId = target.hoverId;
      state = 1;
      RefreshHover();
    }
  } else if (!target.overBanner) {
    hoverId = kNoButton;
    RefreshHover();
  }
  // The leave notification: the desktop reports the pointer leaving on its own, so asking for it
  // is only bookkeeping.
  if (trackingMouse == 0) trackingMouse = 1;
}

void CSlignGame::OnMouseLeave() {
  // The buttons keep their looks until the pointer moves inside again; a pressed caption button
  // can still be released after coming back.
  trackingMouse = 0;
  HideTip();
}

void CSlignGame::OnLButtonDown(POINT p) {
  const CMainWnd* launcher = TheLauncher();
  const int pressable[] = {kMinimizeButton, kMaximizeButton, kCloseButton};
  for (int id : pressable) {
    if (!ButtonRect(id).Contains(p)) continue;
    int& state = buttonState[static_cast<size_t>(id)];
    if (state == 1) {
      state = 2;
      InvalidateRect(ButtonRect(id));
    }
    return;
  }
  if (trialBanner.Contains(p) && !AccountBound()) return;
  if (vipButton.Contains(p) && serviceReceived) {
    OpenChat();
    return;
  }
  if (dragArea.Contains(p) && (launcher == nullptr || launcher->gameMaximized == 0)) {
    ReleaseCapture();
    SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  }
}

void CSlignGame::OnLButtonUp(POINT p) {
  // The first rectangle that holds the point decides, whatever its button's state.
  auto release = [&](int id, int wanted) {
    int& state = buttonState[static_cast<size_t>(id)];
    if (state != wanted) return false;
    state = 0;
    InvalidateRect(ButtonRect(id));
    return true;
  };
  if (selectServerButton.Contains(p)) {
    if (release(kSelectServerButton, 1)) AskLeaveGame();
  } else if (trialBanner.Contains(p) && !AccountBound()) {
    OpenActivationWindow();
  } else if (clearCacheButton.Contains(p)) {
    if (release(kClearCacheButton, 1)) StartCacheClearing();
  } else if (bossKeyButton.Contains(p)) {
    if (release(kBossKeyButton, 1)) OpenBossKeyDialog();
  } else if (minimizeButton.Contains(p)) {
    if (release(kMinimizeButton, 2)) SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
  } else if (maximizeButton.Contains(p)) {
    if (release(kMaximizeButton, 2)) ToggleMaximize();
  } else if (closeButton.Contains(p)) {
    if (release(kCloseButton, 2)) AskLeaveGame();
  } else if (payButton.Contains(p)) {
    if (release(kPayButton, 1)) OpenPayment();
  }
}

void CSlignGame::OnLButtonDblClk(POINT p) {
  if (dragArea.Contains(p)) ToggleMaximize();
}

void CSlignGame::ShowTip(const std::string& text) {
  if (tipVisible_) return;
  tipVisible_ = true;
  SetTooltip(text);
}

void CSlignGame::HideTip() {
  if (!tipVisible_) return;
  tipVisible_ = false;
  SetTooltip("");
}

// Actions.

void CSlignGame::OpenBossKeyDialog() {
  HideTip();
  CBosskey dialog(this);
  dialog.DoModal();
  // The game window may have been closed while the dialog ran (the desktop's close, the leave
  // question answered): then this object is gone and nothing more may touch it.
}

bool CSlignGame::BeginCacheClearing() {
  if (!worker_ || worker_->clearingCache == 1) return false;
  worker_->clearingCache = 1;
  InvalidateRect(clearCacheButton);
  StartBusyAnimation(worker_);
  return true;
}

// Frames from the workers.

void CSlignGame::OnBannerFrame(int step) {
  if (worker_->bannerStopped || trialBanner.Width() <= 0) return;
  // The strip holds nine frames; the tenth step finds nothing to draw and leaves the last.
  if (step < 0 || step >= kBannerFrames) return;
  bannerFrame_ = step;
  InvalidateRect(trialBanner);
}

void CSlignGame::OnBannerCycle() {
  if (AccountBound()) EndBanner();
}

void CSlignGame::EndBanner() {
  worker_->bannerStopped = true;
  bannerFrame_ = -1;
  trialBanner = {0, 0, -1, -1};
  InvalidateRect({0, 0, width, kCaptionHeight});
}

void CSlignGame::OnBusyFrame(int frame) {
  busyFrame_ = frame;
  InvalidateRect(clearCacheButton);
}

void CSlignGame::OnBusyDone() {
  busyFrame_ = -1;
  InvalidateRect(clearCacheButton);
}
