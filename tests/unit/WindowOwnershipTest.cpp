// Windows that hold other windows: the launcher with its access dialog and its game window. A
// held window may go without its holder's doing (destroyed from outside, or never made because its
// browser view could not be); the holder must never reach it afterwards.
#include <gtest/gtest.h>

#include "tests/unit/AppTestSupport.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/popups/CWebDlg.h"

namespace {

class WindowOwnershipTest : public AppTest {
 protected:
  void Start() {
    WriteFile(IniPath(), "[mrvq]\nstart=1\n");
    launcher = std::make_unique<CMainWnd>(-1);
    SetMainWindow(launcher.get());
    launcher->ShowWindow(SW_SHOW);
    backend.RunPending();
  }
  void TearDown() override {
    launcher.reset();
    AppTest::TearDown();
  }
  void CompleteAccessPage() {
    platform::BrowserEvent e;
    e.kind = platform::BrowserEventKind::kDocumentComplete;
    e.url = "http://127.0.0.1:18650/game/s/wdAccess/";
    backend.PageEvent(launcher->AccessDialog()->GetSafeHwnd(), kAccessBrowserId, e);
  }
  void OpenGame() {
    launcher->gameUrl = "http://127.0.0.1:18650/game/play/?server=3";
    launcher->SendMessage(kMsgOpenGame);
    backend.RunPending();
  }
  // Everything the launcher does with the windows it holds.
  void UseEverything() {
    launcher->ShowWindow(SW_HIDE);
    launcher->ShowWindow(SW_SHOW);
    launcher->MoveWindow(10, 20, 1194, 725);
    backend.FireHotKey(kBossKeyId);
    backend.FireHotKey(kBossKeyId);
    backend.ClickTray(WM_LBUTTONDBLCLK);
    launcher->imParam = "a|b|c|d|e|f|g";
    launcher->PostMessage(kMsgServiceParam);
    launcher->PostMessage(kMsgLeaveGame);
    backend.RunPending();
  }

  std::unique_ptr<CMainWnd> launcher;
};

TEST_F(WindowOwnershipTest, AnAccessDialogDestroyedFromOutsideIsNeverReachedAgain) {
  Start();
  CompleteAccessPage();
  const HWND dialog = launcher->AccessDialog()->GetSafeHwnd();
  launcher->AccessDialog()->DestroyWindow();
  EXPECT_FALSE(CWnd::IsWindow(dialog));
  EXPECT_EQ(launcher->AccessDialog(), nullptr);

  UseEverything();
  EXPECT_TRUE(launcher->IsWindowVisible());
  launcher->SendMessage(WM_CLOSE);
  EXPECT_EQ(launcher->GetSafeHwnd(), kNoWindow);
}

TEST_F(WindowOwnershipTest, AGameWindowDestroyedFromOutsideIsNeverReachedAgain) {
  Start();
  OpenGame();
  ASSERT_FALSE(launcher->gameWindow == nullptr);
  CSlignGame* game = currentGameWindow();
  ASSERT_NE(game, nullptr);
  game->DestroyWindow();
  // At once, before the launcher has heard of it: the boss key and the tray act on the
  // launcher again, and nobody can reach the game window.
  EXPECT_EQ(currentGameWindow(), nullptr);
  EXPECT_EQ(launcher->CurrentMainWindow(), launcher.get());

  UseEverything();
  EXPECT_TRUE(launcher->gameWindow == nullptr);
  EXPECT_TRUE(launcher->IsWindowVisible());
}

TEST_F(WindowOwnershipTest, WindowsWhoseBrowserViewCannotBeMadeAreNotKept) {
  backend.refuseBrowsers = true;
  Start();
  // No access page: the launcher goes on without one.
  EXPECT_EQ(launcher->AccessDialog(), nullptr);
  EXPECT_TRUE(launcher->IsWindowVisible());

  // No game page: the player stays on the launcher.
  OpenGame();
  EXPECT_TRUE(launcher->gameWindow == nullptr);
  EXPECT_EQ(currentGameWindow(), nullptr);
  EXPECT_TRUE(launcher->IsWindowVisible());

  UseEverything();
  EXPECT_TRUE(launcher->IsWindowVisible());
  // Only the launcher's window is left.
  EXPECT_EQ(backend.FindWindow(""), kNoWindow);

  // Once views can be made again, the next game opens.
  backend.refuseBrowsers = false;
  OpenGame();
  EXPECT_FALSE(launcher->gameWindow == nullptr);
  EXPECT_FALSE(launcher->IsWindowVisible());
}

TEST_F(WindowOwnershipTest, TheLaunchersEndTakesTheGameWindowWithIt) {
  Start();
  OpenGame();
  ASSERT_NE(currentGameWindow(), nullptr);
  const HWND game = currentGameWindow()->GetSafeHwnd();
  launcher->exitRequested = 1;
  launcher->SendMessage(WM_CLOSE);
  EXPECT_EQ(launcher->GetSafeHwnd(), kNoWindow);
  EXPECT_FALSE(CWnd::IsWindow(game));
  EXPECT_EQ(currentGameWindow(), nullptr);
}

}  // namespace
