// The message loop of the platform core: posted and sent messages, timers on the virtual clock,
// the end of the loop, and window creation that WM_CREATE refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Platform.h"
#include "tests/unit/HeadlessFixture.h"

namespace {

using headless_test::ScriptedWnd;
using ::testing::ElementsAre;
using ::testing::Pair;

constexpr UINT kPing = WM_USER + 1;

class MessageLoopTest : public headless_test::HeadlessTest {};

std::vector<WPARAM> WParams(const std::vector<MSG>& messages) {
  std::vector<WPARAM> out;
  for (const MSG& m : messages) out.push_back(m.wParam);
  return out;
}

TEST_F(MessageLoopTest, PostedMessagesArriveInOrderOnlyWhenDispatched) {
  ScriptedWnd a("a"), b("b");
  ASSERT_TRUE(a.Create());
  ASSERT_TRUE(b.Create());
  a.received.clear();
  b.received.clear();

  ASSERT_TRUE(a.PostMessage(kPing, 1, 10));
  ASSERT_TRUE(platform::PostMessage(b.GetSafeHwnd(), kPing, 2, 20));
  ASSERT_TRUE(a.PostMessage(kPing, 3, 30));
  EXPECT_TRUE(a.received.empty()) << "posting must not deliver";

  backend.RunPending();
  EXPECT_THAT(WParams(a.Received(kPing)), ElementsAre(1, 3));
  ASSERT_EQ(b.Count(kPing), 1u);
  EXPECT_EQ(b.Received(kPing)[0].lParam, 20);
  EXPECT_FALSE(platform::PostMessage(kNoWindow, kPing, 0, 0));
}

TEST_F(MessageLoopTest, MessagesToAWindowThatIsGoneAreDropped) {
  // Gone before dispatch, and gone during dispatch: an earlier message of the same round deletes
  // the window's object, so the messages queued behind it must not reach freed memory.
  ScriptedWnd other("other");
  ASSERT_TRUE(other.Create());
  auto* doomed = new ScriptedWnd("doomed");
  ASSERT_TRUE(doomed->Create());
  const HWND doomedHwnd = doomed->GetSafeHwnd();
  other.onMessage = [&](UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m == kPing && wp == 0) delete doomed;
    return std::nullopt;
  };
  ScriptedWnd early("early");
  ASSERT_TRUE(early.Create());
  const HWND earlyHwnd = early.GetSafeHwnd();
  early.PostMessage(kPing);
  early.DestroyWindow();
  early.received.clear();

  other.PostMessage(kPing, 0);
  platform::PostMessage(doomedHwnd, kPing, 1, 0);
  platform::PostMessage(earlyHwnd, kPing, 2, 0);
  other.PostMessage(kPing, 3);
  backend.RunPending();

  EXPECT_FALSE(CWnd::IsWindow(doomedHwnd));
  EXPECT_TRUE(early.received.empty());
  EXPECT_THAT(WParams(other.Received(kPing)), ElementsAre(0, 3));
}

TEST_F(MessageLoopTest, PostsFromManyThreadsArriveCompleteAndInOrderPerThread) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  ScriptedWnd sink("sink");
  ASSERT_TRUE(sink.Create());
  const HWND hwnd = sink.GetSafeHwnd();
  std::vector<std::vector<LPARAM>> seen(kThreads);
  sink.onMessage = [&](UINT m, WPARAM thread, LPARAM seq) -> std::optional<LRESULT> {
    if (m == kPing) seen.at(thread).push_back(seq);
    return 0;
  };

  // The user-interface thread dispatches while the workers post, as it does in the program.
  std::atomic<int> finished = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) platform::PostMessage(hwnd, kPing, t, i);
      ++finished;
    });
  }
  while (finished.load() < kThreads) {
    backend.RunPending();
    std::this_thread::yield();
  }
  for (std::thread& w : workers) w.join();
  backend.RunPending();

  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i);
  }
}

TEST_F(MessageLoopTest, SendMessageRunsAtOnceAndAnswers) {
  ScriptedWnd w("w");
  ASSERT_TRUE(w.Create());
  w.onMessage = [](UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (m == kPing) return static_cast<LRESULT>(wp) + lp;
    return std::nullopt;
  };
  EXPECT_EQ(w.SendMessage(kPing, 40, 2), 42);
  EXPECT_EQ(w.Count(kPing), 1u);
  const HWND hwnd = w.GetSafeHwnd();
  w.DestroyWindow();
  EXPECT_EQ(platform::SendMessage(hwnd, kPing, 40, 2), 0);
}

// A window that records the virtual time of each WM_TIMER by id.
class TimerWnd : public ScriptedWnd {
 public:
  TimerWnd() : ScriptedWnd("timers") {
    onMessage = [this](UINT m, WPARAM id, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_TIMER) {
        fired.emplace_back(id, platform::NowMs());
        if (id == oneShotId) KillTimer(id);
      }
      return std::nullopt;
    };
  }
  std::vector<std::pair<UINT_PTR, int64_t>> fired;
  UINT_PTR oneShotId = 0;  // a timer that kills itself when it fires, the usual one-shot
};

TEST_F(MessageLoopTest, TimersFireOnVirtualTimeInDueOrder) {
  TimerWnd w;
  ASSERT_TRUE(w.Create());
  w.SetTimer(1, 300000);
  backend.Advance(299999);
  EXPECT_TRUE(w.fired.empty()) << "not due yet";
  backend.Advance(1);
  EXPECT_THAT(w.fired, ElementsAre(Pair(1, 300000)));
  w.KillTimer(1);

  // Periodic timers fire again each period; two timers interleave by due time, and when both
  // are due at once the one armed first goes first.
  w.fired.clear();
  w.SetTimer(10, 100);
  w.SetTimer(20, 250);
  backend.Advance(500);
  EXPECT_THAT(w.fired,
              ElementsAre(Pair(10, 300100), Pair(10, 300200), Pair(20, 300250), Pair(10, 300300),
                          Pair(10, 300400), Pair(10, 300500), Pair(20, 300500)));
}

TEST_F(MessageLoopTest, SettingATimerAgainRearmsIt) {
  TimerWnd w;
  ASSERT_TRUE(w.Create());
  EXPECT_EQ(w.SetTimer(7, 1000), 7u);
  backend.Advance(600);
  w.SetTimer(7, 1000);  // due again 1000 ms from now, not from the first arming
  backend.Advance(999);
  EXPECT_TRUE(w.fired.empty());
  backend.Advance(1);
  EXPECT_THAT(w.fired, ElementsAre(Pair(7, 1600)));

  // A new period replaces the old one; there is still one timer of that id.
  w.fired.clear();
  w.SetTimer(7, 50);
  backend.Advance(100);
  EXPECT_THAT(w.fired, ElementsAre(Pair(7, 1650), Pair(7, 1700)));
}

TEST_F(MessageLoopTest, KilledTimersStop) {
  TimerWnd w;
  ASSERT_TRUE(w.Create());
  w.SetTimer(1, 100);
  backend.Advance(250);
  EXPECT_TRUE(w.KillTimer(1));
  EXPECT_FALSE(w.KillTimer(1));
  backend.Advance(1000);
  EXPECT_EQ(w.fired.size(), 2u);

  // Killed from its own WM_TIMER: fires exactly once.
  w.fired.clear();
  w.oneShotId = 2;
  w.SetTimer(2, 300000);
  backend.Advance(900000);
  EXPECT_EQ(w.fired.size(), 1u);
}

TEST_F(MessageLoopTest, TimersOfADestroyedWindowAreGone) {
  TimerWnd w;
  ASSERT_TRUE(w.Create());
  w.SetTimer(1, 100);
  w.SetTimer(2, 5000);
  w.DestroyWindow();
  backend.Advance(10000);
  EXPECT_TRUE(w.fired.empty());
  // Removed, not merely dropped when due: nothing is left armed.
  EXPECT_EQ(platform::dispatch::RunPending(), std::nullopt);
  EXPECT_EQ(w.SetTimer(3, 100), 0u) << "a window that is gone arms nothing";
}

TEST_F(MessageLoopTest, ALateTimerFiresOncePerRound) {
  TimerWnd w;
  ASSERT_TRUE(w.Create());
  w.SetTimer(1, 100);
  // The user-interface thread is busy for ten periods; when it comes back the timer fires once,
  // and the next period counts from then.
  platform::Sleep(1000);
  backend.RunPending();
  EXPECT_THAT(w.fired, ElementsAre(Pair(1, 1000)));
  backend.Advance(99);
  EXPECT_EQ(w.fired.size(), 1u);
  backend.Advance(1);
  EXPECT_THAT(w.fired, ElementsAre(Pair(1, 1000), Pair(1, 1100)));
}

TEST_F(MessageLoopTest, DestroyingTheMainWindowEndsTheLoop) {
  ScriptedWnd main("main"), other("other");
  ASSERT_TRUE(main.Create());
  ASSERT_TRUE(other.Create());
  SetMainWindow(&main);

  other.DestroyWindow();
  backend.RunPending();
  EXPECT_EQ(backend.quitCode, std::nullopt) << "only the main window ends the loop";

  // The desktop's close button: WM_SYSCOMMAND SC_CLOSE, WM_CLOSE, then the default destroys.
  backend.RequestClose(main.GetSafeHwnd());
  EXPECT_FALSE(CWnd::IsWindow(main.GetSafeHwnd()));
  EXPECT_EQ(platform::RunMessageLoop(), 0);
  EXPECT_EQ(backend.quitCode, 0);
}

TEST_F(MessageLoopTest, PostQuitMessageCarriesTheExitCode) {
  platform::PostQuitMessage(3);
  EXPECT_EQ(platform::RunMessageLoop(), 3);
  EXPECT_EQ(backend.quitCode, 3);
}

TEST_F(MessageLoopTest, CreateFailsWhenWmCreateAnswersMinusOne) {
  ScriptedWnd w("refused");
  HWND during = kNoWindow;
  w.onMessage = [&](UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_CREATE) return std::nullopt;
    during = w.GetSafeHwnd();
    return -1;
  };
  EXPECT_FALSE(w.Create({0, 0, 10, 10}, nullptr, WS_POPUP | WS_VISIBLE));
  ASSERT_NE(during, kNoWindow);
  EXPECT_EQ(w.GetSafeHwnd(), kNoWindow);
  EXPECT_FALSE(CWnd::IsWindow(during));
  EXPECT_EQ(backend.Window(during), nullptr) << "no native window is left behind";
  EXPECT_EQ(w.Count(WM_SHOWWINDOW), 0u);
  EXPECT_FALSE(w.PostMessage(kPing));

  // The object can make a window again afterwards.
  w.onMessage = nullptr;
  EXPECT_TRUE(w.Create());
  EXPECT_NE(w.GetSafeHwnd(), during);
}

}  // namespace
