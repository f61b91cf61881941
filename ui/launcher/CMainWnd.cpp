#include "ui/launcher/CMainWnd.h"

#include <algorithm>
#include <cstdio>

#include "app/AutoStart.h"
#include "app/ProcessUtils.h"
#include "app/Startup.h"
#include "package/PluginPackage.h"
#include "platform/Platform.h"
#include "platform/Resources.h"
#include "ui/dialogs/CMessage.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CacheClearing.h"
#include "ui/popups/CWebDlg.h"

namespace {

CMainWnd* gLauncher = nullptr;

constexpr DWORD kLauncherStyle =
    WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

}  // namespace

CMainWnd* TheLauncher() {
  return gLauncher;
}

CMainWnd::CMainWnd(int mode) : mode_(mode) {
  if (mode == 0) return;
  CreateEx(0, "VeduVav", kLauncherStyle, RECT{0, 0, 0, 0}, nullptr);
}

CMainWnd::~CMainWnd() {
  if (GetSafeHwnd() != kNoWindow) DestroyWindow();
  if (gLauncher == this) gLauncher = nullptr;
}

int CMainWnd::OnCreate() {
  programPath = platform::GetModulePath();
  programFolder = platform::GetModuleDir();
  SetIcon(platform::FindResource("ICON", 5));
  gLauncher = this;
  SetWindowText("FerrinAurvane");

  EnableDebugPrivilege();
  iniPath = programFolder + "static.ini";
  ini_.SetPath(iniPath);
  ini_.LoadLauncherSettings(*this);
  hosts_ = LoadHostSettings(ini_);

  // The window's size is the background image's, read from its header; the window is centred on
  // the primary screen (integer division, so a screen smaller than the launcher gives negative
  // coordinates).
  if (const std::optional<SIZE> size = SkinImageSize(skin::kLauncherBackground)) {
    width = size->cx;
    height = size->cy;
  }
  Place();
  // The access page goes to the network first: its engine process takes far longer to start
  // than everything else here, which then happens meanwhile. The dialog stays hidden until its
  // page has completed.
  if (mode_ != kStartHidden) CreateAccessDialog();

  LoadSkinImage(skin::kLauncherBackground, &backgroundImage_);
  LoadSkinImage(skin::kLauncherClose, &closeImage_);
  LoadSkinImage(skin::kLauncherMinimize, &minimizeImage_);
  LoadSkinImage(skin::kLauncherHome, &homeImage_);
  LoadSkinImage(skin::kLauncherTopUp, &topUpImage_);
  LoadSkinImage(skin::kLauncherService, &serviceImage_);
  LoadSkinImage(skin::kLauncherForum, &forumImage_);
  if (!backgroundImage_.empty() &&
      (backgroundImage_.Width() != width || backgroundImage_.Height() != height)) {
    width = backgroundImage_.Width();
    height = backgroundImage_.Height();
    Place();
  }
  PaintLayered();

  // Deploy the plug-in package.
  DeployPluginPackage(programFolder);

  AddTrayIcon();
  // A key that cannot be registered simply does nothing until it is set again.
  if (hotKey != -1) RegisterBossKey();

  SetTimer(kNetworkCheckTimer, kNetworkCheckFirstMs);
  return 0;
}

void CMainWnd::Place() {
  const SIZE screen = platform::PrimaryScreenSize();
  MoveWindow((screen.cx - width) / 2, (screen.cy - height) / 2, width, height, FALSE);
}

bool TakesAKeyEveryoneNeeds(int hotKey) {
  const UINT flags =
      (static_cast<UINT>(hotKey) >> 16) & (HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT);
  if (flags != 0) return false;
  switch (static_cast<UINT>(hotKey) & 0xFFFF) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_RETURN:
    case VK_SPACE:
    case VK_ESCAPE:
      return true;
    default:
      return false;
  }
}

platform::HotKeyResult CMainWnd::RegisterBossKey() {
  // Grabbed on the whole desktop, such a key would be lost to every program, the program's own
  // message boxes included (Enter no longer answers them): it is refused like a key another
  // program holds, and never asked of a desktop either.
  if (TakesAKeyEveryoneNeeds(hotKey)) {
    std::fprintf(stderr, "mrvq: boss key %d not registered: every program needs that key\n",
                 hotKey);
    return platform::HotKeyResult::kRefused;
  }
  // The stored flags are Shift 1, Ctrl 2, Alt 4 and extended 8; the extended flag has no
  // meaning for a registration and is dropped.
  const UINT flags = (static_cast<UINT>(hotKey) >> 16) & 0xFF;
  UINT modifiers = 0;
  if ((flags & HOTKEYF_SHIFT) != 0) modifiers |= MOD_SHIFT;
  if ((flags & HOTKEYF_CONTROL) != 0) modifiers |= MOD_CONTROL;
  if ((flags & HOTKEYF_ALT) != 0) modifiers |= MOD_ALT;
  return platform::RegisterHotKey(GetSafeHwnd(), kBossKeyId, modifiers,
                                  static_cast<UINT>(hotKey) & 0xFFFF, "老板键");
}

platform::HotKeyResult CMainWnd::ChangeBossKey(int value, const std::string& name, HWND asker) {
  // A change still awaiting the desktop is overtaken: its asker hears nothing more.
  const int old = bossKeyChange_ ? bossKeyChange_->old : hotKey;
  bossKeyChange_.reset();
  platform::UnregisterHotKey(GetSafeHwnd(), kBossKeyId);
  hotKey = value;
  const platform::HotKeyResult result = RegisterBossKey();
  switch (result) {
    case platform::HotKeyResult::kRegistered:
      hotKeyName = BossKeyTrigger().empty() ? name : BossKeyTrigger();
      break;
    case platform::HotKeyResult::kRefused:
      // The desktop refused the new key (another program holds it). The player keeps the key he
      // had instead of being left with none, and may choose another one.
      hotKey = old;
      if (old != -1) RegisterBossKey();
      break;
    case platform::HotKeyResult::kAsked:
      bossKeyChange_ = BossKeyChange{old, name, asker};
      break;
  }
  return result;
}

std::string CMainWnd::BossKeyTrigger() const {
  return platform::HotKeyTrigger(GetSafeHwnd(), kBossKeyId);
}

// The desktop's answer for the boss key. For a change the dialog asked for, it finishes the
// change and tells the dialog; otherwise (the key registered at start-up, or a trigger the
// desktop changed since) the key the desktop names becomes the key's name. A refusal at
// start-up is not reported: the key then does nothing.
void CMainWnd::OnBossKeyAnswer(bool bound) {
  const std::string trigger = bound ? BossKeyTrigger() : "";
  if (!bossKeyChange_) {
    if (!trigger.empty()) hotKeyName = trigger;
    return;
  }
  const BossKeyChange change = *bossKeyChange_;
  bossKeyChange_.reset();
  if (bound) {
    hotKeyName = trigger.empty() ? change.name : trigger;
  } else {
    hotKey = change.old;
    if (change.old != -1) RegisterBossKey();
  }
  platform::PostMessage(change.asker, kMsgBossKeyChanged, bound ? 1 : 0, 0);
}

namespace {

// The tray menu, in this order; the first item names F10 whatever the boss key is.
std::vector<platform::MenuItem> TrayMenu() {
  return {{kCmdToggle, "隐藏/显示(F10)"},
          {kCmdClearCache, "清除缓存"},
          {kCmdSettings, "设置"},
          {kCmdExit, "退出"}};
}

}  // namespace

void CMainWnd::AddTrayIcon() {
  platform::AddTrayIcon(GetSafeHwnd(), kTrayIconId, kMsgTrayNotify,
                        platform::FindResource("ICON", 5), "FerrinAurvane", TrayMenu());
}

void CMainWnd::OnTrayNotify(LPARAM mouseMessage) {
  if (mouseMessage == WM_LBUTTONDBLCLK) {
    CWnd* current = CurrentMainWindow();
    current->ShowWindow(current->IsIconic() ? SW_RESTORE : SW_SHOW);
    current->SetForegroundWindow();
  } else if (mouseMessage == WM_RBUTTONDOWN) {
    const POINT at = platform::GetCursorPos();
    // Bringing a hidden launcher to the front would show it; hidden in the tray it stays so.
    if (IsWindowVisible()) SetForegroundWindow();
    platform::TrackPopupMenu(GetSafeHwnd(), TrayMenu(), at);
  }
}

CWnd* CMainWnd::CurrentMainWindow() {
  if (CSlignGame* game = gameWindow.get()) return game;
  return this;
}

void CMainWnd::ToggleVisibility() {
  CWnd* current = CurrentMainWindow();
  if (current->IsWindowVisible()) {
    current->ShowWindow(SW_HIDE);
  } else {
    current->ShowWindow(SW_SHOW);
    current->SetForegroundWindow();
  }
}

void CMainWnd::OnCommand(UINT id) {
  switch (id) {
    case kCmdToggle:
      ToggleVisibility();
      break;
    case kCmdExit:
      exitRequested = 1;
      SendMessage(WM_CLOSE);
      break;
    case kCmdSettings:
      OpenSettingsDialog(this);
      break;
    case kCmdClearCache:
      // Each selection starts another worker, each with its own report.
      StartClearCacheWorker();
      break;
    default:
      break;
  }
}

CWebDlg* CMainWnd::AccessDialog() const {
  return accessDialog.get();
}

void CMainWnd::CreateAccessDialog() {
  accessDialogCreated_ = true;
  auto* dialog = new CWebDlg(this);
  if (!dialog->Create()) {
    // Its page could not be made and its window is gone; the object is still ours. The
    // launcher goes on without a page.
    delete dialog;
    return;
  }
  accessDialog = dialog;
  dialog->SetFocus();
  // Placed over the browser area whenever it is made, so it covers the area from the start.
  OnMove();
  dialog->ShowWindow(SW_HIDE);
}

void CMainWnd::OnShowWindow(bool show) {
  if (!accessDialogCreated_) CreateAccessDialog();
  CWebDlg* dialog = accessDialog.get();
  if (dialog == nullptr) return;
  dialog->ShowWindow(show && accessPending == 0 ? SW_SHOW : SW_HIDE);
}

void CMainWnd::OnMove() {
  CWebDlg* dialog = accessDialog.get();
  if (dialog == nullptr) return;
  RECT frame;
  GetWindowRect(&frame);
  dialog->MoveWindow(frame.left + browserArea.left, frame.top + browserArea.top,
                     browserArea.Width(), browserArea.Height(), TRUE);
}

void CMainWnd::OpenGameWindow() {
  if (!gameWindow) {
    auto* game = new CSlignGame();
    if (!game->Create()) {
      // The game page could not be made and the window is gone; the object is still ours. The
      // player stays on the access page.
      delete game;
      return;
    }
    gameWindow = game;
    if (gameMaximized != 0) game->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    game->ShowWindow(SW_SHOW);
  }
  ShowWindow(SW_HIDE);
}

void CMainWnd::LeaveGame() {
  if (CSlignGame* game = gameWindow.get()) {
    // Let go first: a game window that goes while the launcher still holds it asks to be left.
    gameWindow.reset();
    game->SendMessage(WM_CLOSE);  // it deletes itself once its window is gone
  }
  if (CWebDlg* dialog = AccessDialog()) dialog->Refresh();
  ShowWindow(SW_SHOW);
  SetForegroundWindow();
  // The page comes up above the launcher (it is the launcher's own window); it takes the keyboard
  // again, as it had it before the game.
  CWebDlg* dialog = AccessDialog();
  if (dialog != nullptr && dialog->IsWindowVisible()) dialog->SetForegroundWindow();
}

void CMainWnd::HandServiceParam() {
  CSlignGame* game = gameWindow.get();
  if (imParam.empty() || game == nullptr) return;
  game->SetServiceParam(imParam);
}

void CMainWnd::PaintLayered() {
  // Minimise is drawn before close, so close is on top where they overlap.
  const SkinButton frames[] = {buttons_[kMinimize], buttons_[kClose],   buttons_[kHome],
                               buttons_[kTopUp],    buttons_[kService], buttons_[kForum]};
  layered_.Paint(*this, backgroundImage_, frames);
}

int CMainWnd::HitButton(POINT p) const {
  for (int i = 0; i < kButtonCount; ++i) {
    if (buttons_[i].rect.Contains(p)) return i;
  }
  return -1;
}

std::string CMainWnd::SidePageUrl(int button) const {
  switch (button) {
    case kHome:
      return "http://" + hosts_.gameHost + "/";
    case kTopUp:
      return "http://" + hosts_.payHost + "/?g=mrvq";
    case kService:
      return "http://" + hosts_.portalHost + "/kefu/";
    case kForum:
      return "http://" + hosts_.forumHost + "/forum.php?mod=forumdisplay&fid=190";
    default:
      return "";
  }
}

void CMainWnd::OnMouseMove(POINT p) {
  const int hit = HitButton(p);
  // The hand over close and minimise, set on every move over them; anywhere else the window's
  // own arrow comes back, as the desktop would put back a window's class cursor.
  const bool hand = hit == kClose || hit == kMinimize;
  if (hand) {
    SetCursor(platform::Cursor::kHand);
  } else if (handCursor_) {
    SetCursor(platform::Cursor::kArrow);
  }
  handCursor_ = hand;
  if (hit < 0) {
    // Over the frame outside the buttons every move clears the hover looks and repaints.
    for (SkinButton& b : buttons_) b.state = 0;
    PaintLayered();
    return;
  }
  if (buttons_[hit].state != 0) return;
  for (int i = 0; i < kButtonCount; ++i) buttons_[i].state = i == hit ? 1 : 0;
  PaintLayered();
}

void CMainWnd::OnLButtonDown(POINT p) {
  if (HitButton(p) >= 0) return;
  // Any point of the artwork outside the buttons drags the window.
  ReleaseCapture();
  SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

void CMainWnd::OnLButtonUp(POINT p) {
  const int hit = HitButton(p);
  if (hit < 0 || buttons_[hit].state != 1) return;
  buttons_[hit].state = 0;
  PaintLayered();
  ClickButton(hit);
}

void CMainWnd::ClickButton(int button) {
  switch (button) {
    case kClose:
      AskExit();
      break;
    case kMinimize:
      SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
      break;
    default:
      platform::OpenUrl(SidePageUrl(button));  // http and https only
      break;
  }
}

void CMainWnd::AskExit() {
  if (platform::MessageBox(kNoWindow, "确定要退出吗？", "退出提示",
                           MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
    SendMessage(WM_CLOSE);
  }
}

void CMainWnd::OnClose() {
  if (closeType == 1 && exitRequested == 0) {
    ShowWindow(SW_HIDE);
    return;
  }
  backgroundImage_.Reset();
  closeImage_.Reset();
  minimizeImage_.Reset();
  if (CWebDlg* dialog = AccessDialog()) {
    accessDialog.reset();
    dialog->OnCancel();
  }
  platform::RemoveTrayIcon(GetSafeHwnd(), kTrayIconId);
  ini_.SaveLauncherSettings(*this, GetSafeHwnd());
  autostart::ApplyAutoStart(autoStart, programPath);
  ShowWindow(SW_HIDE);
  DefWindowProc(WM_CLOSE, 0, 0);
}

void CMainWnd::OnDestroy() {
  // The game window has no owner the desktop knows of, so it does not go with the launcher by
  // itself; the program ends with its launcher, and the game with it.
  if (CSlignGame* game = gameWindow.get()) {
    gameWindow.reset();
    game->SendMessage(WM_CLOSE);
  }
}

void CMainWnd::OnTimer(UINT_PTR id) {
  if (id != kNetworkCheckTimer) return;
  KillTimer(kNetworkCheckTimer);
  if (!platform::IsNetworkAlive()) SetTimer(kNetworkCheckTimer, kNetworkCheckRetryMs);
  ini_.CheckFirstRunDate();
}

BOOL CMainWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) {
    AskExit();
    return TRUE;
  }
  return FALSE;
}

LRESULT CMainWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_PAINT:
      return 0;  // the layered image stays as last pushed
    case WM_TIMER:
      OnTimer(wParam);
      break;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_MOUSEMOVE:
      OnMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_LBUTTONUP:
      OnLButtonUp({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_SHOWWINDOW:
      OnShowWindow(wParam != 0);
      break;
    case WM_MOVE:
      OnMove();
      break;
    case kMsgLeaveGame:
      LeaveGame();
      break;
    case kMsgOpenGame:
      OpenGameWindow();
      break;
    case kMsgServiceParam:
      HandServiceParam();
      break;
    case kMsgTrayNotify:
      OnTrayNotify(lParam);
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return 0;
    case WM_HOTKEY:
      if (wParam == kBossKeyId) ToggleVisibility();
      return 0;
    case platform::kMsgHotKeyAnswer:
      if (wParam == kBossKeyId) OnBossKeyAnswer(lParam != 0);
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
