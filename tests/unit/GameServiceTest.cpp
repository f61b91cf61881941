// The game window's customer-service connection on the headless backend with a stand-in
// library: the parameter's split, the order of the library's calls, messages 1227, 1229 and
// 1230 with the states they lead through, the VIP button's blinking, the heartbeat's start and
// stop, the missing library and exports, and notices that come after the window has gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/unit/GameServiceFixture.h"

namespace {

using V = std::vector<std::string>;

TEST(ServiceParamTest, SplitsSevenFieldsEachEndingAtABar) {
  struct {
    const char* in;
    std::optional<ServiceFields> out;
  } cases[] = {
      {"a|b|c|d|e|f|g|", ServiceFields{"a", "b", "c", "d", "e", "f", "g"}},
      {"a|b|c|d|e|f|g", ServiceFields{"a", "b", "c", "d", "e", "f", ""}},
      {"a|b|c|d|e|f|g|h|i|", ServiceFields{"a", "b", "c", "d", "e", "f", "g"}},
      {"玩家|10086|", ServiceFields{"玩家", "10086", "", "", "", "", ""}},
      {"|||", ServiceFields{"", "", "", "", "", "", ""}},
      {"|", ServiceFields{"", "", "", "", "", "", ""}},
      {"no bar at all", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitServiceParam(c.in), c.out) << c.in;
}

TEST_F(GameServiceTest, ShowIMBindsTheLibraryPlacesTheVipButtonAndStartsAReporter) {
  Start();
  const int w = Game()->width;
  EXPECT_TRUE(Game()->vipButton.IsEmpty());
  ShowIM(kParam);
  EXPECT_EQ(fake->Names(), (V{"init", "ongetlok"}));
  EXPECT_EQ(fake->Calls()[0][1], "cs.test:8080");
  EXPECT_EQ(fake->Calls()[0][2], "12345678");
  EXPECT_TRUE(Game()->serviceReceived);
  EXPECT_EQ(Game()->vipButton, (RECT{w - 471, 9, w - 396, 31}));
  EXPECT_EQ(Game()->dragArea.right, w - 476);
  EXPECT_NE(VipPixel(), headless_test::PixelAt(backend.Window(GameHwnd())->surface,
                                               Game()->vipButton.left - 3, 20));
  ASSERT_EQ(reporters.size(), 1u);
  EXPECT_EQ(reporters[0].host, "portal.test");
  EXPECT_EQ((V{reporters[0].user, reporters[0].game, reporters[0].fId}), (V{"10086", "77", "f4"}));
  EXPECT_EQ(reporters[0].control, Game()->HeartbeatState());
  EXPECT_EQ(reporters[0].control->running, 1);

  // A second parameter replaces the fields, binds again without loading again, and starts one
  // more reporter.
  ShowIM("乙|20000|78|g4|g5|g6|g7|");
  EXPECT_EQ(fake->Names(), (V{"init", "ongetlok", "init", "ongetlok"}));
  EXPECT_EQ(Game()->serviceFields[1], "20000");
  EXPECT_EQ(reporters.size(), 2u);

  // Without a "|" nothing happens at all.
  ShowIM("no bar");
  EXPECT_EQ(fake->Calls().size(), 4u);
  EXPECT_EQ(reporters.size(), 2u);
  EXPECT_EQ(Game()->serviceFields[1], "20000");
}

TEST_F(GameServiceTest, TheVipButtonSitsLeftOfTheBannerWhileTheAccountIsNotBound) {
  Start(MRVQ_FAKE_LUMICHAT_FULL, /*accountBound=*/false);
  ShowIM(kParam);
  const int w = Game()->width;
  EXPECT_EQ(Game()->vipButton, (RECT{w - 612, 9, w - 537, 31}));
}

TEST_F(GameServiceTest, APressOpensTheChatWhichShowsOnceLoadedAndBlinks) {
  Start();
  ShowIM(kParam);
  fake->Answer(true, true, "http://cs.test:8080/chat/?u=10086");
  PressVip();
  EXPECT_EQ(fake->Names(), (V{"init", "ongetlok", "setacc", "setlnk"}));
  ASSERT_NE(Chat(), nullptr);
  EXPECT_EQ(Game()->serviceReply, "http://cs.test:8080/chat/?u=10086");
  EXPECT_EQ(Chat()->PageUrl(), "http://cs.test:8080/chat/?u=10086");
  EXPECT_EQ(backend.Browser(Chat()->GetSafeHwnd(), kChatBrowserId)->navigations,
            (V{"http://cs.test:8080/chat/?u=10086"}));
  EXPECT_FALSE(Chat()->IsWindowVisible());
  EXPECT_TRUE(Game()->vipBlinking);
  EXPECT_EQ(Game()->ServiceState()->serviceLinked, 1);
  ChatPageLoaded();
  EXPECT_TRUE(Chat()->IsWindowVisible());

  // The blinker was asked for the link already: it only blinks, 600 ms a step, shown first.
  ASSERT_TRUE(WaitFor([&] { return Game()->VipBlinkShown(); }));
  const uint32_t shown = VipPixel();
  BlinkStep();
  EXPECT_TRUE(WaitFor([&] { return !Game()->VipBlinkShown(); }));
  EXPECT_NE(VipPixel(), shown);
  BlinkStep();
  EXPECT_TRUE(WaitFor([&] { return Game()->VipBlinkShown(); }));
  EXPECT_EQ(VipPixel(), shown);
  EXPECT_EQ(fake->Calls().size(), 4u);

  // While the chat exists, visible or hidden, a press only shows it.
  Chat()->ShowWindow(SW_HIDE);
  PressVip();
  EXPECT_TRUE(Chat()->IsWindowVisible());
  EXPECT_EQ(fake->Calls().size(), 4u);
}

TEST_F(GameServiceTest, ANoticeBlinksAndTheFirstBlinkerMakesTheChatReadyHidden) {
  Start();
  ShowIM(kParam);
  fake->Answer(true, true, "http://cs.test:8080/chat/?from=notice");
  EXPECT_EQ(fake->Notify("http://cs.test:8080/chat/?notice=1"), 1);
  backend.RunPending();
  EXPECT_TRUE(Game()->vipBlinking);
  // The window asks the library itself (setacc, then setlnk with show flag 0).
  ASSERT_TRUE(WaitFor([&] { return Chat() != nullptr; }));
  EXPECT_EQ(fake->Names(), (V{"init", "ongetlok", "setacc", "setlnk"}));
  // Every call, the notice's too, comes from the user-interface thread: none can keep it waiting
  // behind another thread's call.
  EXPECT_EQ(fake->CallThreads(), std::vector<pid_t>(4, gettid()));
  EXPECT_EQ(Chat()->PageUrl(), "http://cs.test:8080/chat/?from=notice");
  ChatPageLoaded();
  EXPECT_FALSE(Chat()->IsWindowVisible());
  // The player's press shows it.
  PressVip();
  EXPECT_TRUE(Chat()->IsWindowVisible());
  EXPECT_EQ(fake->Calls().size(), 4u);
}

TEST_F(GameServiceTest, TwoNoticesWithinOneRoundTripLeaveTheChatHidden) {
  Start();
  ShowIM(kParam);
  fake->Answer(true, true, "http://cs.test:8080/chat/?from=notice");
  // The first notice's "setacc" takes its time (at most 2 s) ...
  fake->HoldSetAccount(2000);
  EXPECT_EQ(fake->Notify("http://cs.test:8080/chat/?notice=1"), 1);
  backend.RunPending();
  ASSERT_TRUE(WaitFor([&] { return fake->Names().size() >= 3; }));
  // ... and the second comes meanwhile.
  EXPECT_EQ(fake->Notify("http://cs.test:8080/chat/?notice=2"), 1);
  backend.RunPending();
  fake->Release();
  ASSERT_TRUE(WaitFor([&] { return Chat() != nullptr; }));
  // Give a second request for the link, if one were made, its time to arrive.
  for (int i = 0; i < 500 && fake->Names().size() < 6; ++i) {
    backend.RunPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  backend.RunPending();
  ChatPageLoaded();
  EXPECT_FALSE(Chat()->IsWindowVisible());
  EXPECT_EQ(fake->Names(), (V{"init", "ongetlok", "setacc", "setlnk"}));
  EXPECT_TRUE(Game()->vipBlinking);
  // The player's press shows it.
  PressVip();
  EXPECT_TRUE(Chat()->IsWindowVisible());
}

TEST_F(GameServiceTest, ClosingTheChatClearsTheFlagsAndStopsTheHeartbeatForGood) {
  Start();
  ShowIM(kParam);
  PressVip();
  ASSERT_NE(Chat(), nullptr);
  const HWND chat = Chat()->GetSafeHwnd();
  // The panel's close button: press and release over it.
  const POINT close = In(Chat()->closeButton);
  backend.MouseMove(chat, close);
  backend.MouseDown(chat, close);
  backend.MouseUp(chat, close);
  backend.RunPending();
  EXPECT_EQ(backend.Window(chat), nullptr);
  EXPECT_FALSE(Game()->chatWindow);
  EXPECT_FALSE(Game()->vipBlinking);
  EXPECT_EQ(Game()->ServiceState()->serviceLinked, 0);
  EXPECT_EQ(Game()->HeartbeatState()->running, 0);
  WaitForBlinkers();

  // The next press asks the library again; a new parameter does not restart the heartbeat.
  PressVip();
  EXPECT_EQ(fake->Names(), (V{"init", "ongetlok", "setacc", "setlnk", "setacc", "setlnk"}));
  EXPECT_NE(Chat(), nullptr);
  ShowIM(kParam);
  EXPECT_EQ(reporters.back().control->running, 0);

  // 1230 without a chat still clears the flags.
  Game()->SendMessage(kMsgCloseChat);
  Game()->SendMessage(kMsgCloseChat);
  EXPECT_FALSE(Game()->vipBlinking);
  EXPECT_EQ(Game()->ServiceState()->serviceLinked, 0);
}

TEST_F(GameServiceTest, AMissingLibraryFailsQuietlyUntilThePress) {
  Start(nullptr);
  ShowIM(kParam);
  EXPECT_TRUE(backend.messageBoxes.empty());
  EXPECT_TRUE(Game()->vipButton.IsEmpty());
  EXPECT_EQ(reporters.size(), 1u);  // the heartbeat does not depend on the library
  // The next size change places the button; a press finds no "setacc".
  Game()->MoveWindow(0, 0, 1200, 800);
  EXPECT_EQ(Game()->vipButton, (RECT{1200 - 471, 9, 1200 - 396, 31}));
  PressVip();
  EXPECT_EQ(ExportMissingBoxes(), 1);
  EXPECT_EQ(Chat(), nullptr);
}

TEST_F(GameServiceTest, MissingExportsTable) {
  // No "init": quiet, as a missing library.
  Start(MRVQ_FAKE_LUMICHAT_NO_INIT);
  ShowIM(kParam);
  EXPECT_TRUE(Game()->vipButton.IsEmpty());
  EXPECT_TRUE(fake->Names().empty());
  EXPECT_TRUE(backend.messageBoxes.empty());
}

TEST_F(GameServiceTest, MissingSetaccAndOngetlokShowTheMessage) {
  Start(MRVQ_FAKE_LUMICHAT_NO_SETACC_ONGETLOK);
  ShowIM(kParam);
  EXPECT_EQ(ExportMissingBoxes(), 1);  // "ongetlok"
  EXPECT_FALSE(Game()->vipButton.IsEmpty());
  PressVip();
  EXPECT_EQ(ExportMissingBoxes(), 2);  // "setacc", which counts as failed
  EXPECT_EQ(fake->Names(), (V{"init"}));
  EXPECT_EQ(Chat(), nullptr);
}

TEST_F(GameServiceTest, MissingSetlnkOpensNoChatAndDoesNotBlink) {
  Start(MRVQ_FAKE_LUMICHAT_NO_SETLNK);
  ShowIM(kParam);
  PressVip();
  EXPECT_EQ(fake->Names(), (V{"init", "ongetlok", "setacc"}));
  EXPECT_EQ(Chat(), nullptr);
  EXPECT_FALSE(Game()->vipBlinking);
  EXPECT_TRUE(backend.messageBoxes.empty());
}

TEST_F(GameServiceTest, SetaccAnsweringFalseDoesNothingMore) {
  Start();
  ShowIM(kParam);
  fake->Answer(true, false, "");
  PressVip();
  EXPECT_EQ(fake->Names(), (V{"init", "ongetlok", "setacc"}));
  EXPECT_EQ(Chat(), nullptr);
}

TEST_F(GameServiceTest, TheBlinkerWaitsForTheWindowToShow) {
  Start();
  ShowIM(kParam);
  Game()->ShowWindow(SW_HIDE);  // the boss key
  EXPECT_EQ(fake->Notify("http://cs.test:8080/chat/?notice=1"), 1);
  backend.RunPending();
  EXPECT_TRUE(Game()->vipBlinking);
  EXPECT_EQ(Game()->serviceReply, "http://cs.test:8080/chat/?notice=1");
  backend.Advance(500);
  EXPECT_EQ(RunningVipBlinkers(), 0);
  EXPECT_EQ(fake->Names(), (V{"init", "ongetlok"}));
  Game()->ShowWindow(SW_SHOW);
  backend.Advance(50);
  // The blinker runs, and asks the library for the chat address first.
  EXPECT_TRUE(WaitFor([&] { return fake->Names().size() == 4; }));
}

TEST_F(GameServiceTest, NoticesAfterTheWindowIsGoneAreDropped) {
  Start();
  ShowIM(kParam);
  PressVip();
  ASSERT_NE(Chat(), nullptr);
  const HWND chat = Chat()->GetSafeHwnd();
  // A notice on its way when the window goes, and one after.
  EXPECT_EQ(fake->Notify("on its way"), 1);
  const HWND game = GameHwnd();
  backend.messageBoxAnswers = {IDOK};
  launcher->PostMessage(kMsgLeaveGame);
  backend.RunPending();
  EXPECT_FALSE(launcher->gameWindow);
  EXPECT_EQ(backend.Window(chat), nullptr);
  // The window let go of the library's callback; one that comes all the same finds no window.
  EXPECT_EQ(fake->Notify("after"), -1);
  EXPECT_EQ(ServiceCallback("after"), 0);
  backend.RunPending();
  EXPECT_EQ(PendingServiceParcels(), 0u);
  // A blinker that was still asking the library when the window went posts nothing either.
  EXPECT_TRUE(RequestServiceLink({"12345678", "p", "a"}, game, 0, nullptr));
  EXPECT_EQ(PendingServiceParcels(), 0u);
  EXPECT_EQ(reporters[0].control->running, 0);
  WaitForBlinkers();
}

TEST_F(GameServiceTest, ParametersWithBadTextReachTheLibraryAsCodePage936) {
  Start();
  // 100 KB fields, more than seven fields, invalid UTF-8 and characters without a code page 936
  // form: the library gets what fits, "?" for the rest.
  const std::string big(100 * 1024, 'x');
  ShowIM(big + "|\xFF\xFE|😀|f4|f5|f6|f7|f8|f9|");
  ASSERT_EQ(fake->Names(), (V{"init", "ongetlok"}));
  const auto init = fake->Calls()[0];
  EXPECT_EQ(init[4], "??");  // the second field
  EXPECT_EQ(init[6], "?");   // the third
  EXPECT_EQ(init[8], "f4");
  EXPECT_EQ(init[9], "f7");
  fake->Answer(true, true, "http://cs.test:8080/chat/");
  PressVip();
  EXPECT_EQ(fake->Calls()[3][3], big);  // "setlnk" gets the first field whole
}

TEST_F(GameServiceTest, TheProgramsEndTurnsNoticesAwayAndEndsTheBlinkersAtOnce) {
  Start();
  ShowIM(kParam);
  PressVip();
  ASSERT_TRUE(WaitFor([&] { return RunningVipBlinkers() == 1 && backend.SleepingWorkers() == 1; }));
  // No virtual time passes: only the wake-up ends the sleeping blinker.
  ShutdownCustomerService();
  EXPECT_EQ(RunningVipBlinkers(), 0);
  EXPECT_EQ(fake->Notify("during the exit"), 0);
  backend.RunPending();
  EXPECT_EQ(PendingServiceParcels(), 0u);
}

}  // namespace
