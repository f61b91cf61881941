// The heartbeat reporters on the headless backend's virtual clock: a scripted client answers each
// report, and the test moves time on once every reporter has settled into its sleep, so a whole
// day of reports takes milliseconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/Heartbeat.h"
#include "platform/Cp936.h"
#include "platform/Platform.h"
#include "tests/support/LoopbackServer.h"
#include "tests/unit/HeadlessFixture.h"

namespace {

using net::CHttpClient;
using net::HeartbeatControl;

// The portal hears from a player once a minute.
constexpr int64_t kMinuteMs = 60000;

// What one reporter's scripted client saw: each report's address and virtual time.
struct Script {
  // Taken by the reporter's thread for the whole of a fetch and by the test's thread when it reads
  // the two lists.
  std::mutex mutex;
  // The call number counts from 1, because Fetch records the address before it takes the list's
  // size; the pair is the return code and the text.
  std::function<std::pair<int, std::string>(int call)> answer;
  std::vector<std::string> urls;
  // Grows in step with urls under the same lock, so entry i of both belongs to the same report.
  std::vector<int64_t> times;

  // Takes the lock itself and std::mutex is not recursive: a test that already holds the mutex
  // must read urls directly, and an answer function must not call this.
  size_t Reports() {
    std::lock_guard lock(mutex);
    return urls.size();
  }
};

// Replaces the network for one reporter. The record lives in the shared Script, not in the client,
// so the test can still read it after the reporter and its client are gone.
class ScriptedClient : public CHttpClient {
 public:
  explicit ScriptedClient(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  int Fetch(std::string_view url, std::string& text) override {
    std::lock_guard lock(script_->mutex);
    script_->urls.emplace_back(url);
    script_->times.push_back(platform::NowMs());
    auto [code, answer] = script_->answer(static_cast<int>(script_->urls.size()));
    text = answer;
    return code;
  }

 private:
  std::shared_ptr<Script> script_;
};

class HeartbeatTest : public headless_test::HeadlessTest {
 protected:
  // Reporters sleep on the backend's clock from threads of their own, so they are stopped while
  // the backend is still installed, before the base class takes the rest down.
  void TearDown() override {
    net::StopAllHeartbeats();
    HeadlessTest::TearDown();
  }

  // Starts a reporter and returns its record. If the start is turned down, as for a repeat of
  // running values, the record simply stays at zero reports.
  std::shared_ptr<Script> Start(std::function<std::pair<int, std::string>(int)> answer,
                                std::shared_ptr<HeartbeatControl> control,
                                const std::string& userId = "42") {
    auto script = std::make_shared<Script>();
    script->answer = std::move(answer);
    // The factory holds its own reference to the script, so a caller may drop the returned pointer
    // while the reporter still writes to the record.
    net::StartHeartbeat("127.0.0.1:18650", userId, "317", "3", std::move(control),
                        [script] { return std::make_unique<ScriptedClient>(script); });
    return script;
  }

  // Waits (real time) until `done` holds; false after five seconds.
  static bool WaitFor(const std::function<bool()>& done) {
    // Measured on the real clock, since the virtual one stands still until the test advances it
    // and could never run out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Waits until `reported` holds and every running reporter sleeps, then moves one interval on.
  bool NextInterval(const std::function<bool()>& reported) {
    // Both halves matter. A reporter that has recorded its report but is not yet asleep would
    // begin its sleep after the advance and wake a minute late. Comparing with the running count
    // also waits for a reporter that is just ending; with none running, 0 == 0 holds.
    if (!WaitFor(
            [&] { return reported() && backend.SleepingWorkers() == net::RunningHeartbeats(); })) {
      return false;
    }
    backend.Advance(kMinuteMs);
    return true;
  }

  // Moves no virtual time, so it succeeds just for reporters that can end without another minute
  // passing.
  bool AllEnded() {
    return WaitFor([] { return net::RunningHeartbeats() == 0; });
  }
};

std::function<std::pair<int, std::string>(int)> Always(int code, std::string text) {
  // Captures by value: the returned function outlives this call and needs its own copy of the
  // text.
  return [=](int) { return std::make_pair(code, text); };
}

TEST_F(HeartbeatTest, ADayOfReportsEveryMinuteWhileTheAnswerIsOne) {
  auto control = std::make_shared<HeartbeatControl>();
  auto script = Start(Always(0, "1"), control);
  const int minutes = 24 * 60;
  for (int i = 0; i < minutes; ++i) {
    // The first report comes at time 0, before any advance, so step i expects i + 1 reports.
    ASSERT_TRUE(NextInterval([&] { return script->Reports() == i + 1u; })) << "minute " << i;
  }
  // The last advance in the loop releases one more report: 1440 minutes give 1441 reports.
  ASSERT_TRUE(WaitFor([&] { return script->Reports() == minutes + 1u; }));
  std::lock_guard lock(script->mutex);
  // Exact equality shows that no delay adds up over the day: the last report is at 1440 * 60000 =
  // 86400000 ms.
  for (int i = 0; i <= minutes; ++i) ASSERT_EQ(script->times[i], i * kMinuteMs);
  EXPECT_EQ(script->urls[0],
            "http://127.0.0.1:18650/?m=game&c=heartbeat&userid=42&g_id=317&f_id=3&type=cs");
}

TEST_F(HeartbeatTest, NoReportComesBeforeItsMinuteIsUp) {
  auto script = Start(Always(0, "1"), std::make_shared<HeartbeatControl>());
  for (int minute = 1; minute <= 3; ++minute) {
    ASSERT_TRUE(WaitFor([&] {
      return script->Reports() == static_cast<size_t>(minute) && backend.SleepingWorkers() == 1;
    }));
    // Stops at 59999 ms of the sleep, one short of its end; the Advance(1) below completes the
    // minute.
    backend.Advance(kMinuteMs - 1);
    // A reporter due earlier wakes now; give it time to be heard.
    for (int i = 0; i < 100; ++i) {
      // That nothing happens cannot be waited for, so the count is watched for about 100 ms of
      // real time.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_EQ(script->Reports(), static_cast<size_t>(minute)) << "minute " << minute;
    }
    backend.Advance(1);
  }
  ASSERT_TRUE(WaitFor([&] { return script->Reports() == 4; }));
  std::lock_guard lock(script->mutex);
  EXPECT_EQ(script->times, (std::vector<int64_t>{0, kMinuteMs, 2 * kMinuteMs, 3 * kMinuteMs}));
}

TEST_F(HeartbeatTest, TheAnswerDecidesWhetherReportsGoOn) {
  // The answers that keep a reporter going have a 1 somewhere in the text, even inside 10 or ok=1;
  // those that end it have none.
  struct Case {
    const char* name;
    int code;
    std::string answer;
    bool goesOn;
  } cases[] = {
      {"one", 0, "1", true},
      {"ten", 0, "10", true},
      {"one inside text", 0, "ok=1\n", true},
      {"zero", 0, "0", false},
      {"empty", 0, "", false},
      {"error page", 0, "<html>500 Internal Server Error</html>", false},
      {"failure", 1, "", false},
      {"time-out", 2, "", false},
  };
  for (const Case& c : cases) {
    auto control = std::make_shared<HeartbeatControl>();
    // Each case uses the same values, and a start that repeats a running reporter's values is
    // turned down, so the previous reporter must have ended by now.
    auto script = Start(Always(c.code, c.answer), control);
    if (c.goesOn) {
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(NextInterval([&] { return script->Reports() == i + 1u; })) << c.name;
      }
      // One report at the start and one after each of the three advances make four.
      ASSERT_TRUE(WaitFor([&] { return script->Reports() == 4; })) << c.name;
      net::StopAllHeartbeats();
    } else {
      ASSERT_TRUE(AllEnded()) << c.name;
      // The reporter has already ended; ten more minutes show that nothing is left to send a
      // second report.
      backend.Advance(10 * kMinuteMs);
    }
    EXPECT_TRUE(AllEnded()) << c.name;
    EXPECT_EQ(script->Reports(), c.goesOn ? 4u : 1u) << c.name;
  }
}

TEST_F(HeartbeatTest, AFlagClearedDuringASleepSendsNoFurtherReport) {
  auto control = std::make_shared<HeartbeatControl>();
  auto script = Start(Always(0, "1"), control);
  // A sleeping reporter has sent its first report, so the flag is cleared between two reports and
  // not during one.
  ASSERT_TRUE(WaitFor([&] { return backend.SleepingWorkers() == 1; }));
  control->running = 0;
  // Lets the sleep run out, so that the reporter sees the cleared flag before it would fetch
  // again.
  backend.Advance(kMinuteMs);
  ASSERT_TRUE(AllEnded());
  EXPECT_EQ(script->Reports(), 1u);
}

TEST_F(HeartbeatTest, SeveralReportersRunSideBySideAndStopOnTheirOwnAnswers) {
  auto control = std::make_shared<HeartbeatControl>();
  auto steady = Start(Always(0, "1"), control, "first");
  // The second reporter's portal stops it after its third report.
  auto stopping =
      Start([](int call) { return std::make_pair(0, std::string(call < 3 ? "1" : "0")); }, control,
            "second");
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(NextInterval([&] {
      // The second reporter answers 1, 1, 0 and ends, so its count goes 1, 2, 3, 3 while the
      // steady one goes 1, 2, 3, 4.
      return steady->Reports() == i + 1u && stopping->Reports() == std::min(i + 1u, 3u);
    }));
  }
  ASSERT_TRUE(WaitFor([&] { return steady->Reports() == 5 && net::RunningHeartbeats() == 1; }));
  EXPECT_EQ(stopping->Reports(), 3u);
  // The window's flag stops every reporter that shares it.
  control->running = 0;
  // No new report is awaited here; the call is used for its other half, which makes sure the
  // steady reporter is asleep before time moves.
  ASSERT_TRUE(NextInterval([] { return true; }));
  ASSERT_TRUE(AllEnded());
  EXPECT_EQ(steady->Reports(), 5u);
  EXPECT_NE(steady->urls[0].find("userid=first&"), std::string::npos);
  EXPECT_NE(stopping->urls[0].find("userid=second&"), std::string::npos);
}

TEST_F(HeartbeatTest, ExitEndsSleepingReportersWithoutWaitingForTheirTime) {
  auto control = std::make_shared<HeartbeatControl>();
  auto a = Start(Always(0, "1"), control, "a");
  // Has a control of its own, and neither flag is cleared: the stop must reach reporters whatever
  // window they belong to.
  auto b = Start(Always(0, "1"), std::make_shared<HeartbeatControl>(), "b");
  ASSERT_TRUE(WaitFor([&] { return backend.SleepingWorkers() == 2; }));
  net::StopAllHeartbeats();  // no virtual time passes: only the wake-up ends them
  // Checked without waiting: the reporters must have ended by the time StopAllHeartbeats returns.
  EXPECT_EQ(net::RunningHeartbeats(), 0);
  EXPECT_EQ(backend.SleepingWorkers(), 0);
  backend.Advance(kMinuteMs);
  EXPECT_EQ(a->Reports(), 1u);
  EXPECT_EQ(b->Reports(), 1u);
  // Reporters may start again afterwards.
  auto c = Start(Always(0, "0"), control);
  ASSERT_TRUE(AllEnded());
  EXPECT_EQ(c->Reports(), 1u);
}

TEST_F(HeartbeatTest, APageAskingAgainAndAgainStartsFewReporters) {
  auto control = std::make_shared<HeartbeatControl>();
  // The same values a thousand times: one reporter reports them.
  std::vector<std::shared_ptr<Script>> same;
  // Every start gets its own script, so the counts below tell which of the thousand calls really
  // led to a reporter.
  for (int i = 0; i < 1000; ++i) same.push_back(Start(Always(0, "1"), control));
  ASSERT_TRUE(WaitFor([&] { return backend.SleepingWorkers() == 1; }));
  EXPECT_EQ(net::RunningHeartbeats(), 1);
  EXPECT_EQ(same[0]->Reports(), 1u);
  for (size_t i = 1; i < same.size(); ++i) ASSERT_EQ(same[i]->Reports(), 0u) << i;

  // A thousand different values: four report at once, the rest never start.
  net::StopAllHeartbeats();
  std::vector<std::shared_ptr<Script>> different;
  for (int i = 0; i < 1000; ++i) {
    different.push_back(Start(Always(0, "1"), control, "player" + std::to_string(i)));
  }
  ASSERT_TRUE(WaitFor([&] { return backend.SleepingWorkers() == 4; }));
  EXPECT_EQ(net::RunningHeartbeats(), 4);
  size_t reported = 0;
  // Adds up all thousand records, so a fifth reporter that had reported and already ended would
  // show as well.
  for (const auto& script : different) reported += script->Reports();
  EXPECT_EQ(reported, 4u);

  // Values whose reporter ended (here on its portal's answer) may start again.
  net::StopAllHeartbeats();
  auto again = Start(Always(0, "0"), control);
  ASSERT_TRUE(AllEnded());
  EXPECT_EQ(again->Reports(), 1u);
  auto thereafter = Start(Always(0, "1"), control);
  ASSERT_TRUE(WaitFor([&] { return thereafter->Reports() == 1; }));
}

TEST_F(HeartbeatTest, ReportersOfAStoppedWindowMakeRoomAtOnce) {
  // A game window's reporters sleep; the window goes (its flag cleared) and the next window
  // starts its own with the same values, without waiting a minute for the old ones to look.
  auto first = std::make_shared<HeartbeatControl>();
  // Four is the most that run at once, so these fill every place; their scripts are not needed and
  // are dropped.
  for (int i = 0; i < 4; ++i) Start(Always(0, "1"), first, "p" + std::to_string(i));
  ASSERT_TRUE(WaitFor([&] { return backend.SleepingWorkers() == 4; }));
  first->running = 0;
  auto second = std::make_shared<HeartbeatControl>();
  // Repeats the values of an old reporter while all places were taken, so the stopped ones must
  // block it neither as duplicates nor by number.
  auto next = Start(Always(0, "1"), second, "p0");
  ASSERT_TRUE(WaitFor([&] { return next->Reports() == 1 && net::RunningHeartbeats() == 1; }));
  EXPECT_EQ(backend.NowMs(), 0);  // no virtual time passed: the old ones ended at once
}

TEST_F(HeartbeatTest, ExitEndsAReporterWaitingForItsAnswer) {
  // Takes the request and never answers, which keeps the reporter inside its fetch.
  loopback::Server silent([](const std::string&) { return std::nullopt; });
  // Without a client factory the reporter uses the real HTTP client.
  net::StartHeartbeat("127.0.0.1:" + std::to_string(silent.port()), "42", "317", "3",
                      std::make_shared<HeartbeatControl>());
  // Once the request has arrived the fetch is under way, so the stop below has to break off a wait
  // for an answer, not a sleep.
  ASSERT_TRUE(WaitFor([&] { return silent.Requests().size() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  net::StopAllHeartbeats();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(net::RunningHeartbeats(), 0);
}

TEST_F(HeartbeatTest, ARealReportReachesThePortalInTheRequestShape) {
  loopback::Server portal([](const std::string&) { return loopback::Response("0"); });
  // The name is given as UTF-8 and goes out as code page 936 bytes, D5 C5 and C8 FD, each
  // percent-encoded; the space, &, = and # are encoded so that they cannot split the address.
  net::StartHeartbeat("127.0.0.1:" + std::to_string(portal.port()), "张三 & co", "317", "a=b#c",
                      std::make_shared<HeartbeatControl>());
  ASSERT_TRUE(AllEnded());
  const std::vector<std::string> requests = portal.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(
      requests[0].substr(0, requests[0].find("\r\n")),
      "GET /?m=game&c=heartbeat&userid=%D5%C5%C8%FD%20%26%20co&g_id=317&f_id=a%3Db%23c&type=cs "
      "HTTP/1.1");
  EXPECT_NE(requests[0].find("\r\nAccept-Language: zh-cn\r\n"), std::string::npos);
}

TEST_F(HeartbeatTest, HugeValuesGoOutWholeAndThePortalDecides) {
  loopback::Server portal(
      [](const std::string&) { return loopback::Response("URI too long", 414, "URI Too Long"); });
  // 102400 letters that need no encoding, so the value can be looked for in the request as it
  // stands.
  const std::string huge(100 * 1024, 'u');
  net::StartHeartbeat("127.0.0.1:" + std::to_string(portal.port()), huge, "317", "3",
                      std::make_shared<HeartbeatControl>());
  // The client hands back an error status's body like any other, so it is the text, which has no 1
  // in it, that ends the reporter.
  ASSERT_TRUE(AllEnded());
  const std::vector<std::string> requests = portal.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("userid=" + huge + "&g_id=317"), std::string::npos);
}

// The real clock's sleep, as the desktop backend has it: a wake-up with the flag set ends it at
// once, one without the flag does not.
TEST(WorkerSleepTest, TheRealClockSleepEndsOnlyWhenWokenWithItsFlag) {
  platform::headless::HeadlessBackend backend;
  std::atomic<bool> stop{false};
  // Stays -1 while the sleeper sleeps; then 1 for a sleep that ran its full time, 0 for one that
  // was stopped.
  std::atomic<int> result{-1};
  const auto start = std::chrono::steady_clock::now();
  // The qualified call skips the headless override with its virtual clock and runs the base
  // class's sleep.
  std::thread sleeper([&] { result = backend.Backend::SleepUnlessStopped(60000, stop) ? 1 : 0; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  backend.Backend::WakeSleepers();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(result, -1);
  // Set before the wake-up: a sleeper woken first would find the flag clear and go back to sleep
  // for the rest of its minute.
  stop = true;
  backend.Backend::WakeSleepers();
  sleeper.join();
  EXPECT_EQ(result, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // With the flag clear, a sleep of 1 ms runs out by itself and reports true.
  EXPECT_TRUE(backend.Backend::SleepUnlessStopped(1, std::atomic<bool>{false}));
}

TEST(HeartbeatUrlTest, OnlyBytesThatWouldChangeTheAddressAreEncoded) {
  struct Case {
    std::string value;
    std::string sent;
  } cases[] = {
      {"10086", "10086"},
      {"user_01-a.b~", "user_01-a.b~"},
      {"a&b", "a%26b"},
      {"a=b", "a%3Db"},
      {"a#b", "a%23b"},
      {"a b", "a%20b"},
      {"a+b", "a%2Bb"},
      {"50%", "50%25"},
      {"a?b", "a%3Fb"},
      {"\x01\x7F", "%01%7F"},
      {platform::ToCp936("张"), "%D5%C5"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Takes bytes already in code page 936, hence the ToCp936 in the table. A percent sign is
    // encoded too, so 50% becomes 50%25 and the portal decodes it back to the same value.
    EXPECT_EQ(net::HeartbeatUrl("portal.example:8080", c.value, "g", "f"),
              "http://portal.example:8080/?m=game&c=heartbeat&userid=" + c.sent +
                  "&g_id=g&f_id=f&type=cs")
        << c.value;
  }
}

}  // namespace
