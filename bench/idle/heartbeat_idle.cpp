// What a sleeping heartbeat reporter costs an idle program: runs idle for SECONDS on the real
// clock, with one reporter against the portal at HOST ("reporter") or without ("idle"), and
// prints the CPU time and the context switches of the whole process (every thread) over that
// time, counted from one second after the start, when the reporter's first report is done and it
// sleeps. Then it measures how long the exit's stop of the reporters takes.
//   heartbeat_idle HOST SECONDS idle|reporter
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "net/Heartbeat.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

// The test backend with the real clock in place of the virtual one.
class RealClockBackend : public platform::headless::HeadlessBackend {
 public:
  int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Sleep(int64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  bool SleepUnlessStopped(int64_t ms, const std::atomic<bool>& stop) override {
    return Backend::SleepUnlessStopped(ms, stop);
  }
  void WakeSleepers() override { Backend::WakeSleepers(); }
};

struct Usage {
  double cpuMs;
  long voluntary;
  long involuntary;
};

Usage Now() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return {ms(u.ru_utime) + ms(u.ru_stime), u.ru_nvcsw, u.ru_nivcsw};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: heartbeat_idle HOST SECONDS idle|reporter\n");
    return 2;
  }
  const std::string host = argv[1];
  const int seconds = std::atoi(argv[2]);
  const bool reporter = std::string(argv[3]) == "reporter";
  RealClockBackend backend;
  backend.Install();

  if (reporter) {
    net::StartHeartbeat(host, "42", "317", "3", std::make_shared<net::HeartbeatControl>());
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Usage before = Now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const Usage after = Now();
  const int running = net::RunningHeartbeats();

  const auto stopStart = std::chrono::steady_clock::now();
  net::StopAllHeartbeats();
  const double stopMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopStart)
          .count();
  std::printf(
      "%s cpu_ms=%.3f voluntary_switches=%ld involuntary_switches=%ld reporters=%d "
      "stop_ms=%.3f\n",
      argv[3], after.cpuMs - before.cpuMs, after.voluntary - before.voluntary,
      after.involuntary - before.involuntary, running, stopMs);
  return 0;
}
