// The application object's start-up path and the launcher it creates, on the headless backend.
#include <gtest/gtest.h>

#include "app/CYxGameWeb.h"
#include "platform/IniStore.h"
#include "platform/Platform.h"
#include "tests/unit/AppTestSupport.h"
#include "ui/launcher/CMainWnd.h"

namespace {

class LauncherStartTest : public AppTest {
 protected:
  // Runs InitInstance with the installation check recorded instead of run.
  BOOL Start(const char* commandText, BOOL installAnswer = TRUE) {
    // The hooks have to be set between construction and InitInstance, which is what calls them.
    app = std::make_unique<CYxGameWeb>();
    app->installProcessHandlers = false;
    // `installAnswer` is captured by value because the hook is stored in the application and
    // outlives this call.
    app->checkAndInstall = [this, installAnswer](CYxGameWeb&) {
      ++installChecks;
      return installAnswer;
    };
    // Records the code and returns, so the test process lives on and InitInstance still has to
    // come back with FALSE by itself.
    app->exitProcess = [this](int code) { exitCode = code; };
    const BOOL ok = app->InitInstance(commandText);
    // Delivers what start-up has posted, so that tests see the settled state.
    backend.RunPending();
    return ok;
  }
  void TearDown() override {
    // `app` is null when a test has already ended and reset it, as the token test does.
    if (app) app->ExitInstance();
    AppTest::TearDown();
  }
  HWND Launcher() const { return app->MainWindow()->GetSafeHwnd(); }
  // Dereferences the record, so use it only while the launcher's window exists; after a full close
  // there is none.
  const platform::headless::WindowRecord& Record() const { return *backend.Window(Launcher()); }
  std::string Ini(const char* key) {
    return platform::ReadProfileString(IniPath(), "mrvq", key, "<none>");
  }

  std::unique_ptr<CYxGameWeb> app;
  int installChecks = 0;
  std::optional<int> exitCode;
};

TEST_F(LauncherStartTest, NsShowsTheLauncherWithoutInstallationCheck) {
  ASSERT_TRUE(Start("  ns "));
  EXPECT_EQ(installChecks, 0);
  EXPECT_EQ(app->m_strCmdLine, "ns");
  EXPECT_TRUE(Record().shown);
  EXPECT_EQ(Record().title, "FerrinAurvane");
  // Centred on a 1920 by 1080 screen: (1920 - 1194) / 2 = 363 and (1080 - 725) / 2 = 177 in whole
  // numbers.
  EXPECT_EQ(Record().rect, (RECT{363, 177, 363 + 1194, 177 + 725}));
  EXPECT_EQ(TheLauncher(), app->MainWindow());
  EXPECT_EQ(Ini("start"), "1");
  // The boss key F10 is registered with its id.
  ASSERT_EQ(backend.hotKeys.size(), 1u);
  EXPECT_EQ(backend.hotKeys[0].id, kBossKeyId);
  EXPECT_EQ(backend.hotKeys[0].vk, VK_F10);
  EXPECT_EQ(backend.hotKeys[0].modifiers, 0u);
}

// Only the exact lower-case "ns", alone or with one more token, skips the installation check: "NS"
// and the three tokens of "ns 5 6" both run it. "-hh" runs it too and leaves the window hidden.
TEST_F(LauncherStartTest, TokensDecideTheCheckAndTheStartMode) {
  const struct {
    const char* command;
    int checks;
    bool shown;
  } cases[] = {{"NS", 1, true}, {"-hh", 1, false}, {"", 1, true}, {"ns 5 6", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // The counter belongs to the fixture, not to the application, so it would add up over the
    // rows.
    installChecks = 0;
    ASSERT_TRUE(Start(c.command));
    EXPECT_EQ(installChecks, c.checks);
    EXPECT_EQ(Record().shown, c.shown);
    app->ExitInstance();
    app.reset();
  }
}

TEST_F(LauncherStartTest, TwoArgumentsWaitTheMinutesBeforeAnything) {
  ASSERT_TRUE(Start("ns 5"));
  ASSERT_EQ(backend.uiSleeps.size(), 1u);
  // Five minutes in milliseconds: 5 * 60 * 1000.
  EXPECT_EQ(backend.uiSleeps[0], 300000);
  EXPECT_EQ(installChecks, 0);
  EXPECT_TRUE(Record().shown);
}

TEST_F(LauncherStartTest, InstallationPathEndsTheProcessWithoutAWindow) {
  EXPECT_FALSE(Start("/s", FALSE));
  EXPECT_EQ(exitCode, 0);
  // No launcher was created, so Launcher() and Record() must not be used here.
  EXPECT_EQ(app->MainWindow(), nullptr);
  EXPECT_EQ(backend.FindWindow("FerrinAurvane"), kNoWindow);
}

TEST_F(LauncherStartTest, SmallScreenCentresWithNegativeCoordinates) {
  backend.screen = {800, 600};
  ASSERT_TRUE(Start("ns"));
  // (800 - 1194) / 2 = -197 and (600 - 725) / 2 = -62, as integer division cuts -62.5 towards
  // zero. The position is not clamped to the screen.
  EXPECT_EQ(Record().rect.left, -197);
  EXPECT_EQ(Record().rect.top, -62);
}

TEST_F(LauncherStartTest, FullCloseSavesSettingsAndEndsTheLoop) {
  ASSERT_TRUE(Start("ns"));
  backend.RequestClose(Launcher());
  // The launcher object outlives its window, so asking it for the handle is still valid and gives
  // kNoWindow.
  EXPECT_EQ(app->MainWindow()->GetSafeHwnd(), kNoWindow);
  EXPECT_EQ(backend.quitCode, 0);
  EXPECT_EQ(Ini("CloseType"), "0");
  // 121 is VK_F10, the default key, written out although the settings file never named one.
  EXPECT_EQ(Ini("hotkey"), "121");
  EXPECT_EQ(Ini("hotName"), "F10");
  EXPECT_TRUE(backend.hotKeys.empty());
}

TEST_F(LauncherStartTest, CloseTypeOneHidesToTheTrayUntilExitIsRequested) {
  WriteFile(IniPath(), "[mrvq]\nstart=1\nCloseType=1\n");
  ASSERT_TRUE(Start("ns"));
  CMainWnd* launcher = app->MainWindow();
  backend.RequestClose(Launcher());
  EXPECT_TRUE(CWnd::IsWindow(Launcher()));
  EXPECT_FALSE(Record().shown);
  EXPECT_EQ(Ini("CloseType"), "1");
  EXPECT_EQ(Ini("hotkey"), "<none>");  // nothing saved on a hide

  // With this set, the same WM_CLOSE that would hide the window destroys it, even though CloseType
  // is still 1, and the settings are saved.
  launcher->exitRequested = 1;
  launcher->SendMessage(WM_CLOSE);
  EXPECT_EQ(launcher->GetSafeHwnd(), kNoWindow);
  EXPECT_EQ(Ini("hotkey"), "121");
}

TEST_F(LauncherStartTest, KeyFilterDropsEscape) {
  ASSERT_TRUE(Start("ns"));
  EXPECT_TRUE(backend.Key(Launcher(), VK_ESCAPE));
  // No exit question either: Escape is swallowed before it can start a close.
  EXPECT_TRUE(backend.messageBoxes.empty());
  EXPECT_TRUE(CWnd::IsWindow(Launcher()));
}

TEST_F(LauncherStartTest, NetworkCheckRecordsTheDateAndRetriesWithoutNetwork) {
  backend.networkAlive = false;
  ASSERT_TRUE(Start("ns"));
  // One millisecond short of the five minutes, so the next step pins the exact moment of the first
  // check.
  backend.Advance(299999);
  EXPECT_EQ(Ini("nYear"), "<none>");
  backend.Advance(1);
  EXPECT_EQ(Ini("nYear"), "2026");
  EXPECT_EQ(Ini("nMouth"), "12");
  EXPECT_EQ(Ini("nDay"), "18");

  // No network: the check comes back every two minutes; the date stays the first one.
  platform::WriteProfileString(IniPath(), "mrvq", "nYear", "0");
  backend.networkAlive = true;
  backend.Advance(120000);
  EXPECT_EQ(Ini("nYear"), "2026");
  platform::WriteProfileString(IniPath(), "mrvq", "nYear", "0");
  // Three more periods pass, and a timer still running would have replaced the "0".
  backend.Advance(120000 * 3);
  EXPECT_EQ(Ini("nYear"), "0");  // with the network back, the timer stopped
}

TEST_F(LauncherStartTest, EmptyHotKeyRegistersNoBossKey) {
  // An empty value differs from a missing key: without the key the launcher falls back to F10,
  // with an empty one it has no boss key and keeps -1.
  WriteFile(IniPath(), "[mrvq]\nstart=1\nhotkey=\n");
  ASSERT_TRUE(Start("ns"));
  EXPECT_TRUE(backend.hotKeys.empty());
  EXPECT_EQ(app->MainWindow()->hotKey, -1);
}

TEST_F(LauncherStartTest, RefusedBossKeyIsIgnoredSilently) {
  // The pair is modifiers and key, here plain F10, the default. A refusal must not stop start-up
  // or show a message.
  backend.refusedHotKeys = {{0u, VK_F10}};
  ASSERT_TRUE(Start("ns"));
  EXPECT_TRUE(backend.hotKeys.empty());
  EXPECT_TRUE(backend.messageBoxes.empty());
  EXPECT_TRUE(Record().shown);
}

}  // namespace
