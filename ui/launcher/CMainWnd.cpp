#include "ui/launcher/CMainWnd.h"

#include "app/ProcessUtils.h"
#include "platform/Platform.h"
#include "platform/Resources.h"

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

  // The window is centred on the primary screen (integer division, so a screen smaller than the
  // launcher gives negative coordinates).
  const SIZE screen = platform::PrimaryScreenSize();
  MoveWindow((screen.cx - width) / 2, (screen.cy - height) / 2, width, height, FALSE);

  gLauncher = this;
  SetWindowText("FerrinAurvane");
  PaintLayered();

  EnableDebugPrivilege();
  iniPath = programFolder + "static.ini";
  ini_.SetPath(iniPath);
  ini_.LoadLauncherSettings(*this);
  hosts_ = LoadHostSettings(ini_);

  if (hotKey != -1) {
    // A key that cannot be registered simply does nothing until it is set again.
    const UINT flags = static_cast<UINT>(hotKey) >> 16;
    UINT modifiers = 0;
    if ((flags & HOTKEYF_SHIFT) != 0) modifiers |= MOD_SHIFT;
    if ((flags & HOTKEYF_CONTROL) != 0) modifiers |= MOD_CONTROL;
    if ((flags & HOTKEYF_ALT) != 0) modifiers |= MOD_ALT;
    platform::RegisterHotKey(GetSafeHwnd(), kBossKeyId, modifiers,
                             static_cast<UINT>(hotKey) & 0xFFFF);
  }

  SetTimer(kNetworkCheckTimer, kNetworkCheckFirstMs);
  return 0;
}

void CMainWnd::PaintLayered() {
  // A plain frame until the skin is drawn: the artwork's size with its black browser area.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgb(cr, 0.11, 0.09, 0.16);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, browserArea.left, browserArea.top, browserArea.Width(), browserArea.Height());
  cairo_fill(cr);
  cairo_destroy(cr);
  UpdateLayeredWindow(image);
  cairo_surface_destroy(image);
}

bool CMainWnd::ConfirmExit() {
  return platform::MessageBox(kNoWindow, "确定要退出吗？", "退出提示",
                              MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CMainWnd::OnClose() {
  if (closeType == 1 && exitRequested == 0) {
    ShowWindow(SW_HIDE);
    return;
  }
  ini_.SaveLauncherSettings(*this, GetSafeHwnd());
  ShowWindow(SW_HIDE);
  DefWindowProc(WM_CLOSE, 0, 0);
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
    if (ConfirmExit()) SendMessage(WM_CLOSE);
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
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
