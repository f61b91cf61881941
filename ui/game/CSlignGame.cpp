// The game window's frame and life cycle: creation, size rules, maximise and restore, the resize
// border, the leave question and the teardown.
#include "ui/game/CSlignGame.h"

#include <cstring>

#include "net/Heartbeat.h"
#include "platform/Platform.h"
#include "platform/WndRef.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/popups/CPayWnd.h"
#include "ui/popups/CVipmsgWnd.h"

namespace {

// Looked up by handle, so it never names a window that is gone.
WndRef<CSlignGame> gCurrentGameWindow;

// Ends a held panel: the panel deletes itself once its window is gone.
template <class T>
void EndPanel(WndRef<T>* panel) {
  const HWND hwnd = panel->handle();
  panel->reset();
  platform::SendMessage(hwnd, WM_CLOSE, 0, 0);
}

constexpr DWORD kGameStyle =
    WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

}  // namespace

CSlignGame* currentGameWindow() {
  return gCurrentGameWindow.get();
}

CSlignGame::CSlignGame() : site_(new CWebCtrlInterFace(true)) {
  // The game page gets no script object: it cannot call into the program.
  site_->AddRef();
}

bool CSlignGame::Create() {
  return CreateEx(0, "", kGameStyle, RECT{0, 0, 0, 0}, nullptr);
}

CSlignGame::~CSlignGame() {
  if (worker_) worker_->Close();
  if (GetSafeHwnd() != kNoWindow) DestroyWindowForDelete();
  ShutdownPage();
}

bool CSlignGame::AccountBound() const {
  const CMainWnd* launcher = TheLauncher();
  return launcher == nullptr || launcher->accountBound != 0;
}

CaptionImageSizes CSlignGame::ImageSizes() const {
  auto size = [](const SkinImage& image) { return SIZE{image.Width(), image.Height()}; };
  return {size(payImage_),     size(selectServerImage_), size(clearCacheImage_),
          size(bossKeyImage_), size(minimizeImage_),     size(maximizeImage_),
          size(closeImage_)};
}

int CSlignGame::OnCreate() {
  worker_ = std::make_shared<GameWorkerState>(GetSafeHwnd());
  service_ = std::make_shared<ServiceWorkerState>(GetSafeHwnd());
  heartbeat_ = std::make_shared<net::HeartbeatControl>();
  LoadSkinImage(skin::kGameBackground, &backgroundImage_);
  LoadSkinImage(skin::kGameSelectServer, &selectServerImage_);
  LoadSkinImage(skin::kGameClose, &closeImage_);
  LoadSkinImage(skin::kGameMinimize, &minimizeImage_);
  LoadSkinImage(skin::kGameClearCache, &clearCacheImage_);
  LoadSkinImage(skin::kGameBossKey, &bossKeyImage_);
  LoadSkinImage(skin::kGameMaximize, &maximizeImage_);
  LoadSkinImage(skin::kGameLogo, &logoImage_);
  LoadSkinImage(skin::kGameRestore, &restoreImage_);
  LoadSkinImage(skin::kGameBusy, &busyImage_);
  LoadSkinImage(skin::kGameClearing, &clearingImage_);
  LoadSkinImage(skin::kGameTrialBanner, &trialBannerImage_);
  LoadSkinImage(skin::kGameVipHover, &vipHoverImage_);
  LoadSkinImage(skin::kGameVipNormal, &vipNormalImage_);
  LoadSkinImage(skin::kGamePay, &payImage_);

  const SIZE screen = platform::PrimaryScreenSize();
  const SIZE size = GameWindowSize(screen);
  width = size.cx;
  height = size.cy;
  LayoutCaption(ImageSizes());
  trialBanner = {0, 0, -1, -1};
  normalRect_ = GameWindowPlacement(screen, size);
  MoveWindow(normalRect_, TRUE);

  SetWindowText("FerrinAurvane");
  pageArea = {0, 0, width, height};
  gCurrentGameWindow = this;
  SetServiceTarget(GetSafeHwnd());
  if (!CreatePage()) {
    DestroyWindow();
    return 0;
  }
  captionFont_ = CreateFamilyFont("宋体", 13);
  SetMinTrackSize({kGameMinTrackWidth, kGameMinTrackHeight});

  if (AccountBound()) return 0;
  trialBanner = {width - 532, 9, width - 396, 31};
  dragArea.right = width - 537;
  SetTimer(kBannerTimer, kBannerTimerMs);
  return 0;
}

void CSlignGame::OnSize(WPARAM kind, int cx, int cy) {
  int newWidth = cx, newHeight = cy;
  if (kind == SIZE_MAXIMIZED) {
    // A maximised window covers the work area, not the whole screen. The desktop may report a
    // size from before it maximised the window; the work area is what the window now covers.
    const RECT work = platform::WorkArea();
    MoveWindow(work, TRUE);
    newWidth = work.Width();
    newHeight = work.Height();
  }
  width = newWidth;
  height = newHeight;
  if (browser_.Exists()) {
    RECT client;
    GetClientRect(&client);
    pageArea = {client.left + 2, client.top + 40, client.right - 2, client.top + 40 + height - 42};
    browser_.MoveWindow(pageArea);
  }
  PlaceTrialBanner(AccountBound());
  if (serviceReceived) {
    PlaceVipButton();
  } else {
    vipButton = {0, 0, 0, 0};
  }
  LayoutCaption(ImageSizes());
}

void CSlignGame::OnSysCommand(WPARAM command, LPARAM lParam) {
  const UINT kind = static_cast<UINT>(command) & 0xFFF0;
  if (kind == SC_CLOSE) {
    // The desktop's close (the taskbar, the window manager) asks the same question as the
    // caption's close button, so the launcher always learns that the game ended.
    AskLeaveGame();
    return;
  }
  const bool wasZoomed = IsZoomed();
  if (kind == SC_MAXIMIZE && !wasZoomed && !IsIconic()) GetWindowRect(&normalRect_);
  DefWindowProc(WM_SYSCOMMAND, command, lParam);
  if (command == SC_MAXIMIZE) {
    if (CMainWnd* launcher = TheLauncher()) launcher->gameMaximized = 1;
    MoveWindow(platform::WorkArea(), TRUE);
    UpdateWindow();
  } else if (kind == SC_RESTORE && wasZoomed && !IsZoomed()) {
    // Back to where the window was before it was maximised.
    RECT now;
    GetWindowRect(&now);
    if (!normalRect_.IsEmpty() && now != normalRect_) MoveWindow(normalRect_, TRUE);
  }
}

void CSlignGame::ToggleMaximize() {
  CMainWnd* launcher = TheLauncher();
  if (launcher != nullptr && launcher->gameMaximized != 0) {
    launcher->gameMaximized = 0;
    SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    Invalidate();
  } else {
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
  }
}

void CSlignGame::AskLeaveGame() {
  // One question at a time: a second click while it is open, or after OK, adds nothing.
  static thread_local bool asking = false;
  if (asking) return;
  asking = true;
  const int answer = platform::MessageBox(kNoWindow, "确定要退出当前正在玩的游戏吗？", "退出提示",
                                          MB_OKCANCEL | MB_ICONQUESTION);
  asking = false;
  if (answer != IDOK) return;
  if (CMainWnd* launcher = TheLauncher()) launcher->PostMessage(kMsgLeaveGame, 0, 0);
}

LRESULT CSlignGame::OnNcHitTest(LPARAM screenPoint) {
  RECT client;
  GetClientRect(&client);
  POINT p{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
  ScreenToClient(&p);
  return BorderHitTest(client, p);
}

void CSlignGame::OnSetCursor(int hitCode) {
  SetCursor(CursorForHit(hitCode));
}

void CSlignGame::OnNcLButtonDown(WPARAM hitCode, LPARAM point) {
  // A maximised game neither moves nor resizes, although the edges still show their cursors.
  const CMainWnd* launcher = TheLauncher();
  if (launcher != nullptr && launcher->gameMaximized != 0) return;
  if (const std::optional<UINT> command = SizeCommandForHit(static_cast<int>(hitCode))) {
    SendMessage(WM_SYSCOMMAND, *command, point);
  }
  DefWindowProc(WM_NCLBUTTONDOWN, hitCode, point);
}

unsigned BannerRepeats(const SkinImage& strip) {
  cairo_surface_t* surface = strip.surface();
  if (surface == nullptr || cairo_image_surface_get_width(surface) < kBannerWidth ||
      cairo_image_surface_get_height(surface) < kBannerFrames * kBannerHeight) {
    return 0;
  }
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const auto same = [&](int a, int b) {
    for (int y = 0; y < kBannerHeight; ++y) {
      const unsigned char* rowA = data + static_cast<size_t>(a * kBannerHeight + y) * stride;
      const unsigned char* rowB = data + static_cast<size_t>(b * kBannerHeight + y) * stride;
      if (std::memcmp(rowA, rowB, static_cast<size_t>(kBannerWidth) * 4) != 0) return false;
    }
    return true;
  };
  unsigned repeats = 0;
  for (int frame = 0; frame < kBannerFrames; ++frame) {
    if (same(frame, (frame + kBannerFrames - 1) % kBannerFrames)) repeats |= 1u << frame;
  }
  return repeats;
}

void CSlignGame::OnTimer(UINT_PTR id) {
  if (id == kVipBlinkTimer) {
    OnVipBlinkTimer();
    return;
  }
  if (id != kBannerTimer) return;
  KillTimer(kBannerTimer);
  // The banner starts once the window is on show; until then look again every 50 ms, without
  // holding up the user-interface thread.
  if (!IsWindowVisible()) {
    SetTimer(kBannerTimer, kVisibilityCheckMs);
    return;
  }
  StartBannerAnimation(worker_, !trialBannerImage_.empty(), BannerRepeats(trialBannerImage_));
}

void CSlignGame::OnClose() {
  // The workers stop at their next look; what they share stays alive until they have.
  if (worker_) worker_->Close();
  KillTimer(kBannerTimer);
  EndPanel(&activationWindow);
  EndPanel(&payWindow);
  CloseService();
  for (SkinImage* image :
       {&backgroundImage_, &selectServerImage_, &closeImage_, &minimizeImage_, &clearCacheImage_,
        &bossKeyImage_, &maximizeImage_, &logoImage_, &restoreImage_, &busyImage_, &clearingImage_,
        &trialBannerImage_, &vipHoverImage_, &vipNormalImage_, &payImage_}) {
    image->Reset();
  }
  captionFont_ = SkinFont();
  ShutdownPage();
  HideTip();
  DefWindowProc(WM_CLOSE, 0, 0);
}

void CSlignGame::OnDestroy() {
  if (worker_) worker_->Close();
  if (gCurrentGameWindow == this) gCurrentGameWindow.reset();
  CloseService();
  // The page goes with the window, whichever way the window goes.
  ShutdownPage();
  // A game window that goes while the launcher still counts on it (not through the launcher's
  // own close) hands control back, so the launcher never stays hidden with no game to show.
  CMainWnd* launcher = TheLauncher();
  if (launcher != nullptr && launcher->gameWindow == this) {
    launcher->PostMessage(kMsgLeaveGame, 0, 0);
  }
}

BOOL CSlignGame::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_SYSCOMMAND && msg->hwnd == GetSafeHwnd() &&
      (msg->wParam & 0xFFF0) == SC_MINIMIZE) {
    ShowWindow(SW_MINIMIZE);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN) {
    // Escape never reaches the game page.
    if (msg->wParam == VK_ESCAPE) return TRUE;
    if (msg->wParam == VK_F9 && browser_.Exists()) {
      // Reloads the address the launcher holds now, not the page's current one; the key goes on
      // to the page as well.
      if (const CMainWnd* launcher = TheLauncher()) NavigateGame(launcher->gameUrl);
    }
  }
  return CWnd::PreTranslateMessage(msg);
}

LRESULT CSlignGame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_SIZE:
      OnSize(wParam, LOWORD(static_cast<uintptr_t>(lParam)),
             HIWORD(static_cast<uintptr_t>(lParam)));
      FollowChat();
      PlacePanels();
      break;
    case WM_MOVE:
      FollowChat();
      PlacePanels();
      break;
    case WM_SHOWWINDOW:
      ShowChatWithGame(wParam != 0);
      PanelsFollowVisibility(wParam != 0);
      break;
    case WM_SYSCOMMAND:
      OnSysCommand(wParam, lParam);
      return 0;
    case WM_NCHITTEST:
      return OnNcHitTest(lParam);
    case WM_SETCURSOR:
      OnSetCursor(static_cast<int>(LOWORD(static_cast<uintptr_t>(lParam))));
      return TRUE;
    case WM_NCLBUTTONDOWN:
      OnNcLButtonDown(wParam, lParam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_MOUSELEAVE:
      OnMouseLeave();
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_LBUTTONUP: {
      // A release can open a modal dialog, and the window can go while it runs.
      const WndRef<CSlignGame> self(this);
      OnLButtonUp({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (!self) return 0;
      break;
    }
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_TIMER:
      OnTimer(wParam);
      break;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      break;
    case platform::WM_BROWSEREVENT:
      if (browser_.OnBrowserEvent(wParam, lParam, this)) return 0;
      break;
    case kMsgNavigateLoader:
      if (!loaderTarget_.empty()) NavigateGame(std::exchange(loaderTarget_, std::string()));
      break;
    case kMsgBannerFrame:
      OnBannerFrame(static_cast<int>(wParam));
      break;
    case kMsgBannerCycle:
      OnBannerCycle();
      break;
    case kMsgBannerEnd:
      EndBanner();
      break;
    case kMsgBusyFrame:
      OnBusyFrame(static_cast<int>(wParam));
      break;
    case kMsgBusyDone:
      OnBusyDone();
      break;
    case kMsgCloseActivation:
      EndPanel(&activationWindow);
      break;
    case kMsgClosePayment:
      EndPanel(&payWindow);
      break;
    case kMsgChatLinked:
      OnChatLinked(static_cast<int>(wParam), lParam);
      break;
    case kMsgServiceNotice:
      OnServiceNotice(lParam);
      break;
    case kMsgCloseChat:
      OnCloseChat();
      break;
    case kMsgVipBlinkFrame:
      OnVipBlinkFrame(wParam != 0);
      break;
    case kMsgVipBlinkEnd:
      OnVipBlinkEnd();
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
