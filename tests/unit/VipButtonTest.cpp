// The VIP button's blinking as the player sees it, on the headless backend's virtual clock: the
// step between its looks, what ends the blinking (a new customer-service parameter, the agent
// going offline), and the chat panel that an address arriving for it brings on show.
#include <gtest/gtest.h>

#include "tests/unit/GameServiceFixture.h"
#include "tests/unit/ScriptedPage.h"

namespace {

// The blinker shows the button and leaves it out in turn, 600 ms each.
constexpr int64_t kBlinkStepMs = 600;
// The chat page address is known: open the chat (wParam 1 when the player asked, 0 when the
// library did).
constexpr UINT kChatAddressKnown = 1024 + 203;

class VipButtonTest : public GameServiceTest {
 protected:
  // The player pressed the VIP button and the chat page has loaded: the button blinks.
  void OpenChat() {
    Start();
    ShowIM(kParam);
    fake->Answer(true, true, "http://cs.test:8080/chat/?u=10086");
    PressVip();
    ASSERT_NE(Chat(), nullptr);
    ChatPageLoaded();
    ASSERT_TRUE(Chat()->IsWindowVisible());
  }
  // Every blinker waits for its next step.
  bool BlinkerAsleep() {
    return RunningVipBlinkers() > 0 && backend.SleepingWorkers() == RunningVipBlinkers();
  }
  // Keeps handling messages for a while: what the button shows must not change meanwhile.
  void ExpectNoChange(bool shown, uint32_t pixel, const char* when) {
    for (int i = 0; i < 50; ++i) {
      backend.RunPending();
      ASSERT_EQ(Game()->VipBlinkShown(), shown) << when;
      ASSERT_EQ(VipPixel(), pixel) << when;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  bool Hovered() { return Game()->hoverId == kVipButton && Game()->buttonState[kVipButton] == 1; }
};

TEST_F(VipButtonTest, ItBlinksInStepsOf600Ms) {
  OpenChat();
  ASSERT_TRUE(WaitFor([&] { return Game()->VipBlinkShown(); }));
  bool shown = true;
  uint32_t pixel = VipPixel();
  const uint32_t shownPixel = pixel;
  for (int step = 1; step <= 4; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    ASSERT_TRUE(WaitFor([&] { return BlinkerAsleep(); }));
    backend.Advance(kBlinkStepMs - 1);
    ExpectNoChange(shown, pixel, "a moment before the step");
    backend.Advance(1);
    shown = !shown;
    ASSERT_TRUE(WaitFor([&] { return Game()->VipBlinkShown() == shown; }));
    pixel = VipPixel();
    EXPECT_EQ(pixel == shownPixel, shown);
  }
}

TEST_F(VipButtonTest, ANewParameterEndsTheBlinking) {
  Start();
  ShowIM(kParam);
  const uint32_t steady = VipPixel();
  fake->Answer(true, true, "http://cs.test:8080/chat/?from=notice");
  EXPECT_EQ(fake->Notify("http://cs.test:8080/chat/?notice=1"), 1);
  ASSERT_TRUE(WaitFor([&] { return Chat() != nullptr && BlinkerAsleep(); }));
  ASSERT_TRUE(Game()->vipBlinking);
  // While it blinks the button takes no hover look.
  backend.MouseMove(GameHwnd(), In(Game()->vipButton));
  EXPECT_FALSE(Hovered());
  backend.MouseMove(GameHwnd(), {200, 15});

  ShowIM(kParam);
  EXPECT_FALSE(Game()->vipBlinking);
  // The blinker ends at its next look, and the button stays on show, steady.
  backend.Advance(kBlinkStepMs);
  ASSERT_TRUE(WaitFor([&] { return RunningVipBlinkers() == 0; }));
  backend.RunPending();
  EXPECT_EQ(VipPixel(), steady);
  backend.Advance(10 * kBlinkStepMs);
  EXPECT_EQ(VipPixel(), steady);
  // And it answers the pointer again.
  backend.MouseMove(GameHwnd(), In(Game()->vipButton));
  EXPECT_TRUE(Hovered());
  EXPECT_NE(VipPixel(), steady);
}

TEST(AgentStateTest, OnlyAStateThatBeginsWithOnlineIsOnline) {
  struct {
    const char* parameter;
    const char* status;
    bool stopBlinking;
  } cases[] = {
      {"小美|在线|", "我正在和[小美]聊天", false}, {"小美|在线忙碌|", "我正在和[小美]聊天", false},
      {"小美|不在线|", "小美[离线]", true},        {"小美|未在线|1", "小美[离线]", true},
      {"小美| 在线|", "小美[离线]", true},         {"小美|离开(在线)|", "小美[离线]", true},
  };
  for (const auto& c : cases) {
    const TopInfo info = ParseTopInfo(c.parameter, "连接客服中...");
    EXPECT_EQ(info.statusText, c.status) << c.parameter;
    EXPECT_EQ(info.stopBlinking, c.stopBlinking) << c.parameter;
  }
}

TEST_F(VipButtonTest, AnAgentNotOnlineEndsTheBlinking) {
  OpenChat();
  ASSERT_TRUE(Game()->vipBlinking);
  const HWND chat = Chat()->GetSafeHwnd();
  headless_test::PageCall(backend, chat, kChatBrowserId, "WD_JAPI",
                          {"DialogBoxTopInfo", "客服小美|不在线|1"});
  backend.RunPending();
  EXPECT_EQ(Chat()->StatusText(), "客服小美[离线]");
  EXPECT_FALSE(Game()->vipBlinking);
  backend.Advance(kBlinkStepMs);
  EXPECT_TRUE(WaitFor([&] { return RunningVipBlinkers() == 0; }));
}

TEST_F(VipButtonTest, AnAddressForAHiddenChatBringsItOnShow) {
  Start();
  ShowIM(kParam);
  fake->Answer(true, true, "http://cs.test:8080/chat/?from=notice");
  // A notice: the chat is made ready, hidden, and stays so once its page has loaded.
  EXPECT_EQ(fake->Notify("http://cs.test:8080/chat/?notice=1"), 1);
  ASSERT_TRUE(WaitFor([&] { return Chat() != nullptr; }));
  CVipmsgWnd* chat = Chat();
  ChatPageLoaded();
  ASSERT_FALSE(chat->IsWindowVisible());
  // Its address known again, from the library this time (flag 0): the same panel shows.
  Game()->PostMessage(kChatAddressKnown, 0,
                      PutServiceParcel(GameHwnd(), "http://cs.test:8080/chat/?again"));
  backend.RunPending();
  EXPECT_EQ(Chat(), chat);
  EXPECT_TRUE(chat->IsWindowVisible());
  EXPECT_TRUE(Game()->vipBlinking);
}

}  // namespace
