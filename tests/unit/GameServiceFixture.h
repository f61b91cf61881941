// The game window with a stand-in customer-service library beside the executable and a
// recorder in place of the heartbeat's network, for the connection's and the chat panel's tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/Heartbeat.h"
#include "tests/unit/AppTestSupport.h"
#include "tests/unit/FakeServiceLibrary.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/popups/CVipmsgWnd.h"

// One reporter start, as the window asked for it.
struct ReporterStart {
  std::string host, user, game, fId;
  std::shared_ptr<net::HeartbeatControl> control;
};

class GameServiceTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CServiceLibrary::Instance().ForgetForTesting();
    SetHeartbeatStarterForTesting([this](const std::string& host, const std::string& user,
                                         const std::string& game, const std::string& fId,
                                         std::shared_ptr<net::HeartbeatControl> control) {
      reporters.push_back({host, user, game, fId, std::move(control)});
    });
  }
  void TearDown() override {
    if (launcher) {
      if (launcher->gameWindow) {
        backend.messageBoxAnswers = {IDOK};
        launcher->PostMessage(kMsgLeaveGame);
      }
      WaitForBlinkers();
      launcher.reset();
    }
    SetHeartbeatStarterForTesting(nullptr);
    CServiceLibrary::Instance().ForgetForTesting();
    AppTest::TearDown();
  }

  // The launcher with a game window open; `library` is the stand-in put beside the executable
  // (nullptr: none).
  void Start(const char* library = MRVQ_FAKE_LUMICHAT_FULL, bool accountBound = true) {
    if (library != nullptr) fake = std::make_unique<FakeLibrary>(library, dir);
    WriteFile(IniPath(),
              "[mrvq]\nstart=1\nServiceHost=cs.test:8080\nServiceSite=12345678\n"
              "PortalHost=portal.test\n");
    launcher = std::make_unique<CMainWnd>(-1);
    SetMainWindow(launcher.get());
    launcher->ShowWindow(SW_SHOW);
    backend.RunPending();
    launcher->gameMaximized = 0;
    launcher->accountBound = accountBound ? 1 : 0;
    launcher->gameUrl = "http://127.0.0.1:18650/game/play/?server=3";
    launcher->serverName = "三区";
    launcher->SendMessage(kMsgOpenGame);
    backend.RunPending();
  }
  // The access page's "ShowIM", as the launcher passes it on.
  void ShowIM(const std::string& parameter) {
    launcher->imParam = parameter;
    launcher->PostMessage(kMsgServiceParam);
    backend.RunPending();
  }
  CSlignGame* Game() { return launcher->gameWindow.get(); }
  HWND GameHwnd() { return Game()->GetSafeHwnd(); }
  CVipmsgWnd* Chat() { return Game()->chatWindow.get(); }
  POINT In(const RECT& r) { return {r.left + r.Width() / 2, r.top + r.Height() / 2}; }
  void PressVip() {
    backend.MouseDown(GameHwnd(), In(Game()->vipButton));
    backend.RunPending();
  }
  // The chat page finished loading.
  void ChatPageLoaded() {
    platform::BrowserEvent e;
    e.kind = platform::BrowserEventKind::kDocumentComplete;
    e.url = Chat()->PageUrl();
    backend.PageEvent(Chat()->GetSafeHwnd(), kChatBrowserId, e);
    backend.RunPending();
  }
  int ExportMissingBoxes() {
    int n = 0;
    for (const auto& m : backend.messageBoxes) {
      if (m.text == "DLL函数寻找失败！" && m.type == MB_OK && m.owner == GameHwnd()) ++n;
    }
    return n;
  }
  // Moves the virtual clock one blink step once the blinkers sleep.
  void BlinkStep() {
    ASSERT_TRUE(WaitFor([&] { return backend.SleepingWorkers() == RunningVipBlinkers(); }));
    backend.Advance(kVipBlinkStepMs);
    backend.RunPending();
  }
  void WaitForBlinkers() {
    for (int i = 0; i < 5000 && RunningVipBlinkers() > 0; ++i) {
      backend.Advance(kVipBlinkStepMs);
      backend.RunPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(RunningVipBlinkers(), 0);
  }
  uint32_t VipPixel() {
    const RECT r = Game()->vipButton;
    return headless_test::PixelAt(backend.Window(GameHwnd())->surface, r.left + 37, r.top + 11);
  }

  std::unique_ptr<CMainWnd> launcher;
  std::unique_ptr<FakeLibrary> fake;
  std::vector<ReporterStart> reporters;
};

constexpr const char* kParam = "玩家甲|10086|77|f4|f5|f6|f7|";
