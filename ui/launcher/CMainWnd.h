// The launcher: the program's main window and the hub of its shared state.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>

#include "app/CIniSettings.h"
#include "app/HostSettings.h"
#include "platform/Platform.h"
#include "platform/Wnd.h"
#include "ui/launcher/LauncherState.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinPaint.h"

// Private messages the launcher handles.
inline constexpr UINT kMsgTrayNotify = WM_USER + 100;    // 1124
inline constexpr UINT kMsgLeaveGame = WM_USER + 102;     // 1126
inline constexpr UINT kMsgOpenGame = WM_USER + 103;      // 1127
inline constexpr UINT kMsgServiceParam = WM_USER + 204;  // 1228
// To the boss-key dialog when the desktop has answered its change of the boss key: wParam 1 when
// the new key is registered, 0 when it was refused (the old key is back).
inline constexpr UINT kMsgBossKeyChanged = WM_USER + 400;  // 1424
inline constexpr UINT_PTR kNetworkCheckTimer = 1103;
inline constexpr UINT kTrayIconId = 5;
// Tray menu commands.
inline constexpr UINT kCmdToggle = 40005;
inline constexpr UINT kCmdClearCache = 40006;
inline constexpr UINT kCmdExit = 40007;
inline constexpr UINT kCmdSettings = 40010;
inline constexpr UINT kNetworkCheckFirstMs = 300000;
inline constexpr UINT kNetworkCheckRetryMs = 120000;

class CWebDlg;

// A boss key (as stored: key in the low half, modifier flags above) that, grabbed on the whole
// desktop, would take from every program a key it needs: a modifier key, Caps Lock, Enter,
// Space or Escape without a modifier.
bool TakesAKeyEveryoneNeeds(int hotKey);

class CMainWnd : public CWnd, public LauncherState {
 public:
  // Mode 0 builds only the object; any other mode creates the window at once (hidden). Mode 1 is
  // the hidden start.
  explicit CMainWnd(int mode);
  ~CMainWnd() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // Hides or shows the current main window: the game window while a game runs, else the
  // launcher.
  void ToggleVisibility();
  // The window the tray and the boss key act on: the game window while a game runs.
  CWnd* CurrentMainWindow();
  // The exit question "确定要退出吗？"; OK sends WM_CLOSE to the launcher (which then hides or
  // ends as "CloseType" says). The launcher and its page windows ask it for the close button and
  // Alt+F4.
  void AskExit();
  // Registers the boss key `hotKey` (id 1224), described to the desktop as "老板键". kRefused
  // when the desktop refuses it, and for a key every program needs (TakesAKeyEveryoneNeeds),
  // which is never registered; kAsked when the desktop answers later (a Wayland desktop's
  // portal), which the launcher then takes care of.
  platform::HotKeyResult RegisterBossKey();
  // Replaces the boss key with `value` (stored form), as the boss-key dialog's OK asks; `name` is
  // its readable name, the new hotKeyName unless the desktop names the trigger it bound.
  // kRegistered: hotKey and hotKeyName are the new key's. kRefused: the old key is registered
  // again and stays. kAsked: the desktop answers later; the launcher then takes the new key or
  // goes back to the old one, and tells `asker` with kMsgBossKeyChanged.
  platform::HotKeyResult ChangeBossKey(int value, const std::string& name, HWND asker);
  // The desktop's name for the trigger it bound to the boss key ("" when it named none): the key
  // the player presses, which the desktop may have chosen in place of `hotKey`.
  std::string BossKeyTrigger() const;

  int width = 1194;
  int height = 725;

  // The six buttons, in hit-test order: close, minimise, home page, account top-up, customer
  // service, game forum. Close and minimise overlap on x 972 to 979; close, tested first, wins.
  enum Button { kClose, kMinimize, kHome, kTopUp, kService, kForum, kButtonCount };
  const SkinButton& ButtonAt(int i) const { return buttons_[i]; }
  // The first button containing the client point, or -1.
  int HitButton(POINT p) const;
  // The address a side button opens.
  std::string SidePageUrl(int button) const;
  const CIniSettings& Settings() const { return ini_; }
  const HostSettings& Hosts() const { return hosts_; }
  CWebDlg* AccessDialog() const;

 private:
  // Centres the window of `width` x `height` on the primary screen.
  void Place();
  int OnCreate();
  void OnClose();
  void OnDestroy();
  void OnShowWindow(bool show);
  void OnMove();
  void CreateAccessDialog();
  void OpenGameWindow();
  void LeaveGame();
  void HandServiceParam();
  void OnTrayNotify(LPARAM mouseMessage);
  void OnCommand(UINT id);
  void OnBossKeyAnswer(bool bound);
  void AddTrayIcon();
  void OnTimer(UINT_PTR id);
  void PaintLayered();
  void OnMouseMove(POINT p);
  void OnLButtonDown(POINT p);
  void OnLButtonUp(POINT p);
  void ClickButton(int button);

  SkinImage backgroundImage_, closeImage_, minimizeImage_, homeImage_, topUpImage_, serviceImage_,
      forumImage_;
  SkinButton buttons_[kButtonCount] = {
      {{972, 103, 1010, 136}, &closeImage_},    {{941, 103, 979, 136}, &minimizeImage_},
      {{1044, 174, 1108, 238}, &homeImage_},    {{1040, 397, 1090, 447}, &topUpImage_},
      {{1026, 334, 1076, 384}, &serviceImage_}, {{1040, 272, 1090, 322}, &forumImage_}};
  LayeredPainter layered_;

  int mode_;
  bool accessDialogCreated_ = false;
  bool handCursor_ = false;  // the pointer shows the hand (over close or minimise)
  CIniSettings ini_;
  // A change of the boss key the desktop has yet to answer.
  struct BossKeyChange {
    int old = -1;
    std::string name;
    HWND asker = kNoWindow;
  };
  std::optional<BossKeyChange> bossKeyChange_;
  HostSettings hosts_;
};

// The launcher of this process, or nullptr before it is created.
CMainWnd* TheLauncher();
