// The game window's customer-service connection on the headless backend with a stand-in
// library: the parameter's split, the order of the library's calls, messages 1227, 1229 and
// 1230 with the states they lead through, the VIP button's blinking, the heartbeat's start and
// stop, the missing library and exports, and notices that come after the window has gone.
#include <gtest/gtest.h>

#ifdef _WIN32
#include "tests/support/win32/WinTestSupport.h"
#else
#include <unistd.h>
#endif

#include "tests/unit/GameServiceFixture.h"

namespace {

// The calling thread's identifier, as the stand-in library records it.
pid_t ThisThread() {
#ifdef _WIN32
  return static_cast<pid_t>(wintest::CurrentThreadId());
#else
  return gettid();
#endif
}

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
  EXPECT_EQ(fake->CallThreads(), std::vector<pid_t>(4, ThisThread()));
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

TEST_F(GameServiceTest, AFloodOfNoticesKeepsOneNoticeWaitingAndOneBlinker) {
  Start();
  ShowIM(kParam);
  PressVip();
  ASSERT_NE(Chat(), nullptr);
  // Four library threads call back 100 times each with 64 KB of invalid UTF-8 before the window
  // takes any: one notice waits, with the latest text cut to 8 KB of the library's bytes.
  EXPECT_EQ(fake->Flood(4, 100, 64 * 1024, '\xFF'), 400);
  EXPECT_EQ(PendingServiceParcels(), 1u);
  backend.RunPending();
  std::string replaced;
  for (int i = 0; i < 8192; ++i) replaced += "\uFFFD";
  EXPECT_EQ(Game()->serviceReply, replaced);
  EXPECT_EQ(PendingServiceParcels(), 0u);
  // Notices one after another, each taken by the window: the one blinker keeps blinking.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(fake->Notify("http://cs.test:8080/chat/?again"), 1);
    backend.RunPending();
  }
  ASSERT_TRUE(WaitFor([&] { return backend.SleepingWorkers() == 1; }));
  EXPECT_EQ(RunningVipBlinkers(), 1);
  EXPECT_TRUE(Game()->vipBlinking);
}

TEST(ServiceTextTest, ACutTextEndsOnAWholeCharacter) {
  struct {
    const char* in;
    size_t max;
    std::string out;
  } cases[] = {
      {"abcdef", 4, "abcd"},
      {"abc", 4, "abc"},
      {"ab\xE4\xB8\xAD", 4, "ab"},            // 中 cut after its first byte
      {"a\xE4\xB8\xAD", 4, "a\xE4\xB8\xAD"},  // 中 fits whole
      {"\x80\x80\x80\x80\x80\x80", 4, "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xFF\xFF\xFF\xFF\xFF", 2, "\uFFFD\uFFFD"},
      {nullptr, 4, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeServiceText(c.in, c.max), c.out) << (c.in != nullptr ? c.in : "(null)");
  }
}

TEST_F(GameServiceTest, OnlyAWebAddressOfSensibleLengthOpensTheChat) {
  Start();
  ShowIM(kParam);
  struct {
    const char* name;
    std::string link;  // "(null)": setlnk answers a null pointer
    size_t fill = 0;   // else: this many bytes of 0xFF
    bool opens;
  } cases[] = {
      {"http", "http://cs.test:8080/chat/?u=1", 0, true},
      {"https in capitals", "HTTPS://cs.test/chat", 0, true},
      {"8 KB", "http://cs.test/" + std::string(8192 - 15, 'a'), 0, true},
      {"a byte over 8 KB", "http://cs.test/" + std::string(8192 - 14, 'a'), 0, false},
      {"local file", "file:///etc/passwd", 0, false},
      {"data", "data:text/html,<script>fetch('http://127.0.0.1/')</script>", 0, false},
      {"script", "javascript:fetch('http://127.0.0.1/')", 0, false},
      {"blank", "about:blank", 0, false},
      {"empty", "", 0, false},
      {"null", "(null)", 0, false},
      {"16 MB of 0xFF", "", 16u << 20, false},
  };
  for (const auto& c : cases) {
    if (c.fill != 0) {
      fake->AnswerFill(c.fill, '\xFF');
    } else {
      fake->Answer(true, true, c.link == "(null)" ? nullptr : c.link.c_str());
    }
    PressVip();
    EXPECT_EQ(fake->Names().back(), "setlnk") << c.name;
    EXPECT_EQ(Chat() != nullptr, c.opens) << c.name;
    // A refused address blinks nothing either: the press led nowhere.
    EXPECT_EQ(Game()->vipBlinking, c.opens) << c.name;
    if (Chat() != nullptr) {
      EXPECT_EQ(Chat()->PageUrl(), c.link) << c.name;
    }
    Game()->SendMessage(kMsgCloseChat);
    WaitForBlinkers();
  }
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
