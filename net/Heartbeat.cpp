#include "net/Heartbeat.h"

#include <cstdio>
#include <list>
#include <mutex>
#include <thread>

#include "platform/Cp936.h"
#include "platform/Platform.h"

namespace net {
namespace {

// A byte that may stand in a query value as it is: one that cannot end the value, start another
// parameter, end the query or be read differently by the server.
bool IsPlainQueryByte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '\'':
    case '(':
    case ')':
    case '*':
    case ',':
    case ';':
    case ':':
    case '@':
    case '/':
      return true;
    default:
      return false;
  }
}

void AppendQueryValue(std::string& out, std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsPlainQueryByte(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

// Every reporter thread of the process. Made once and never destroyed, so a reporter that ends
// while the program's static objects go away still finds it.
struct Reporter {
  std::string url;
  std::shared_ptr<HeartbeatControl> control;
  std::thread thread;
  CHttpClient* client = nullptr;  // set while the reporter's client exists
  std::atomic<bool> stop{false};  // ends this reporter at once (exit, or its window let go)
  bool done = false;
};

struct Registry {
  std::mutex mutex;
  std::list<Reporter> reporters;  // nodes keep their address while the thread runs
  bool stopping = false;
  std::atomic<int> running{0};
};

Registry& Reporters() {
  static Registry* registry = new Registry;
  return *registry;
}

void Report(Reporter* self, HttpClientFactory makeClient) {
  Registry& r = Reporters();
  std::unique_ptr<CHttpClient> client = makeClient ? makeClient() : std::make_unique<CHttpClient>();
  {
    std::lock_guard lock(r.mutex);
    self->client = client.get();
    if (self->stop && client) client->Abort();
  }
  while (client && self->control->running != 0 && !self->stop) {
    std::string answer;
    client->Fetch(self->url, answer);
    // Only the answer counts: a failure leaves it empty, which ends the reporter.
    if (self->stop || answer.find('1') == std::string::npos) break;
    if (!platform::SleepUnlessStopped(kHeartbeatIntervalMs, self->stop)) break;
  }
  {
    std::lock_guard lock(r.mutex);
    self->client = nullptr;
    self->done = true;
  }
  client.reset();
  --r.running;
}

// Ends a reporter at once, asleep or waiting for its answer; the caller wakes the sleepers.
// Called with the registry's lock held.
void Retire(Reporter& reporter) {
  reporter.stop = true;
  if (reporter.client != nullptr) reporter.client->Abort();
}

// Joins the reporters that have ended by themselves. Called with the registry's lock held; an
// ended reporter no longer takes it.
void JoinEnded(Registry& r) {
  for (auto it = r.reporters.begin(); it != r.reporters.end();) {
    if (it->done) {
      it->thread.join();
      it = r.reporters.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

std::string HeartbeatUrl(std::string_view portalHost, std::string_view userId,
                         std::string_view gameId, std::string_view fId) {
  std::string url = "http://";
  url += portalHost;
  url += "/?m=game&c=heartbeat&userid=";
  AppendQueryValue(url, userId);
  url += "&g_id=";
  AppendQueryValue(url, gameId);
  url += "&f_id=";
  AppendQueryValue(url, fId);
  url += "&type=cs";
  return url;
}

bool StartHeartbeat(const std::string& portalHost, const std::string& userId,
                    const std::string& gameId, const std::string& fId,
                    std::shared_ptr<HeartbeatControl> control) {
  return StartHeartbeat(portalHost, userId, gameId, fId, std::move(control), nullptr);
}

bool StartHeartbeat(const std::string& portalHost, const std::string& userId,
                    const std::string& gameId, const std::string& fId,
                    std::shared_ptr<HeartbeatControl> control, HttpClientFactory makeClient) {
  if (!control || control->running == 0) return false;
  std::string url = HeartbeatUrl(portalHost, platform::ToCp936(userId), platform::ToCp936(gameId),
                                 platform::ToCp936(fId));
  Registry& r = Reporters();
  bool retired = false;
  bool started = false;
  {
    std::lock_guard lock(r.mutex);
    if (r.stopping) return false;
    JoinEnded(r);
    int reporting = 0;
    bool reported = false;
    for (Reporter& reporter : r.reporters) {
      if (reporter.stop || reporter.done) continue;
      // A reporter whose window has let go would only end at its next look, up to a minute
      // away; it makes room now.
      if (reporter.control->running == 0) {
        Retire(reporter);
        retired = true;
        continue;
      }
      ++reporting;
      if (reporter.url == url) reported = true;
    }
    if (!reported && reporting < kMaxHeartbeats) {
      Reporter& self = r.reporters.emplace_back();
      self.url = std::move(url);
      self.control = std::move(control);
      ++r.running;
      self.thread = std::thread(Report, &self, std::move(makeClient));
      started = true;
    } else if (!reported) {
      std::fprintf(stderr, "mrvq: %d heartbeat reporters run already; no further one starts\n",
                   reporting);
    }
  }
  if (retired) platform::WakeSleepers();
  return started;
}

void StopAllHeartbeats() {
  Registry& r = Reporters();
  std::list<Reporter> all;
  {
    std::lock_guard lock(r.mutex);
    r.stopping = true;
    for (Reporter& reporter : r.reporters) Retire(reporter);
    all.splice(all.end(), r.reporters);
  }
  platform::WakeSleepers();
  for (Reporter& reporter : all) reporter.thread.join();
  std::lock_guard lock(r.mutex);
  r.stopping = false;
}

int RunningHeartbeats() {
  return Reporters().running.load();
}

}  // namespace net
