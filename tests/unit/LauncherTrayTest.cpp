// The tray icon, its menu and the boss key.
#include <gtest/gtest.h>

#include "tests/unit/AppTestSupport.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/popups/CWebDlg.h"

namespace {

class LauncherTrayTest : public LauncherTest {
 protected:
  void Start(const char* ini = "[mrvq]\nstart=1\n") { StartLauncher(ini); }
};

TEST_F(LauncherTrayTest, IconAndMenu) {
  Start();
  ASSERT_EQ(backend.trayIcons.size(), 1u);
  const auto& icon = backend.trayIcons[0];
  EXPECT_EQ(icon.tip, "FerrinAurvane");
  EXPECT_EQ(icon.callbackMessage, 1124u);
  EXPECT_EQ(icon.id, 5u);

  backend.ClickTray(WM_RBUTTONDOWN);
  ASSERT_EQ(backend.menus.size(), 1u);
  const auto& items = backend.menus[0].items;
  ASSERT_EQ(items.size(), 4u);
  const std::pair<UINT, const char*> expected[] = {
      {40005, "隐藏/显示(F10)"}, {40006, "清除缓存"}, {40010, "设置"}, {40007, "退出"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i].id, expected[i].first);
    EXPECT_EQ(items[i].text, expected[i].second);
  }
  EXPECT_EQ(backend.menus[0].at, backend.cursor);

  backend.menuChoice = 40005;
  backend.ClickTray(WM_RBUTTONDOWN);
  EXPECT_FALSE(launcher->IsWindowVisible());
  backend.ClickTray(WM_LBUTTONDOWN);  // a single click does nothing
  EXPECT_FALSE(launcher->IsWindowVisible());
  backend.ClickTray(WM_LBUTTONDBLCLK);
  EXPECT_TRUE(launcher->IsWindowVisible());
}

TEST_F(LauncherTrayTest, HiddenWindowsStayHiddenWhenBroughtForward) {
  // The tray's right click makes the launcher the foreground window for its menu; a launcher
  // hidden to the tray, or hidden while a game runs, must not come up for it, and a hidden
  // access dialog is never brought forward.
  Start("[mrvq]\nstart=1\nCloseType=1\n");
  const HWND dialog = launcher->AccessDialog()->GetSafeHwnd();
  backend.RequestClose(launcher->GetSafeHwnd());
  ASSERT_FALSE(launcher->IsWindowVisible());
  const int activations = backend.Window(launcher->GetSafeHwnd())->activations;
  backend.ClickTray(WM_RBUTTONDOWN);
  EXPECT_EQ(backend.menus.size(), 1u);
  EXPECT_FALSE(backend.Window(launcher->GetSafeHwnd())->shown);
  EXPECT_EQ(backend.Window(launcher->GetSafeHwnd())->activations, activations);
  EXPECT_EQ(backend.Window(dialog)->activations, 0);

  backend.ClickTray(WM_LBUTTONDBLCLK);
  ASSERT_TRUE(launcher->IsWindowVisible());
  launcher->SendMessage(kMsgOpenGame);
  ASSERT_FALSE(launcher->IsWindowVisible());
  backend.ClickTray(WM_RBUTTONDOWN);
  EXPECT_FALSE(backend.Window(launcher->GetSafeHwnd())->shown);
  EXPECT_EQ(backend.Window(dialog)->activations, 0);
}

TEST_F(LauncherTrayTest, ExitFromTheMenuClosesEvenWhenClosingHides) {
  Start("[mrvq]\nstart=1\nCloseType=1\n");
  backend.menuChoice = 40007;
  backend.ClickTray(WM_RBUTTONDOWN);
  EXPECT_EQ(launcher->GetSafeHwnd(), kNoWindow);
  EXPECT_TRUE(backend.messageBoxes.empty());
  EXPECT_TRUE(backend.trayIcons.empty());
  EXPECT_EQ(backend.quitCode, 0);
}

TEST_F(LauncherTrayTest, BossKeyTogglesTheCurrentMainWindow) {
  Start();
  EXPECT_TRUE(backend.FireHotKey(kBossKeyId));
  EXPECT_FALSE(launcher->IsWindowVisible());
  backend.FireHotKey(kBossKeyId);
  EXPECT_TRUE(launcher->IsWindowVisible());

  // While a game runs only the game window changes.
  launcher->SendMessage(kMsgOpenGame);
  CWnd* game = launcher->gameWindow.get();
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(game->IsWindowVisible());
  backend.FireHotKey(kBossKeyId);
  EXPECT_FALSE(game->IsWindowVisible());
  EXPECT_FALSE(launcher->IsWindowVisible());
  backend.FireHotKey(kBossKeyId);
  EXPECT_TRUE(game->IsWindowVisible());
  EXPECT_FALSE(launcher->IsWindowVisible());

  // The tray's double click restores a minimised game window.
  game->ShowWindow(SW_MINIMIZE);
  backend.ClickTray(WM_LBUTTONDBLCLK);
  EXPECT_FALSE(game->IsIconic());
  EXPECT_EQ(backend.Window(game->GetSafeHwnd())->lastShowCommand, SW_RESTORE);
}

TEST_F(LauncherTrayTest, ModifiersMapAndTheExtendedFlagIsDropped) {
  const struct {
    int hotKey;
    UINT modifiers;
    UINT vk;
  } cases[] = {
      {0x79, 0, VK_F10},
      {(1 << 16) | 0x41, MOD_SHIFT, 'A'},
      {(2 << 16) | 0x41, MOD_CONTROL, 'A'},
      {(4 << 16) | 0x41, MOD_ALT, 'A'},
      {(15 << 16) | 0x2E, MOD_SHIFT | MOD_CONTROL | MOD_ALT, VK_DELETE},
      {(8 << 16) | 0x2D, 0, VK_INSERT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hotKey);
    Start(("[mrvq]\nstart=1\nhotkey=" + std::to_string(c.hotKey) + "\n").c_str());
    ASSERT_EQ(backend.hotKeys.size(), 1u);
    EXPECT_EQ(backend.hotKeys[0].modifiers, c.modifiers);
    EXPECT_EQ(backend.hotKeys[0].vk, c.vk);
    launcher.reset();
    backend.hotKeys.clear();
    backend.trayIcons.clear();
  }
}

TEST_F(LauncherTrayTest, AKeyEveryProgramNeedsIsNeverGrabbed) {
  // Hand-edited settings: Shift, Ctrl, Alt, Caps Lock, Enter, Space and Escape alone (the
  // extended flag is no modifier) register nothing; with a modifier, or another key, they do.
  const struct {
    int hotKey;
    bool registered;
  } cases[] = {
      {16, false},
      {17, false},
      {18, false},
      {20, false},
      {13, false},
      {32, false},
      {27, false},
      {(8 << 16) | 13, false},
      {(2 << 16) | 13, true},
      {(1 << 16) | 32, true},
      {(4 << 16) | 27, true},
      {9, true},
      {121, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hotKey);
    Start(("[mrvq]\nstart=1\nhotkey=" + std::to_string(c.hotKey) + "\nhotName=x\n").c_str());
    EXPECT_EQ(backend.hotKeys.size(), c.registered ? 1u : 0u);
    // The setting stays as it stands: the tooltip and the boss-key dialog show it.
    EXPECT_EQ(launcher->hotKey, c.hotKey);
    EXPECT_EQ(launcher->hotKeyName, "x");
    launcher.reset();
    backend.hotKeys.clear();
    backend.trayIcons.clear();
  }
}

}  // namespace
