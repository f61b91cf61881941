#include "net/Heartbeat.h"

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
  std::thread thread;
  CHttpClient* client = nullptr;  // set while the reporter's client exists
  bool done = false;
};

struct Registry {
  std::mutex mutex;
  std::list<Reporter> reporters;  // nodes keep their address while the thread runs
  std::atomic<bool> stopping{false};
  std::atomic<int> running{0};
};

Registry& Reporters() {
  static Registry* registry = new Registry;
  return *registry;
}

void Report(Reporter* self, std::string url, std::shared_ptr<HeartbeatControl> control,
            HttpClientFactory makeClient) {
  Registry& r = Reporters();
  std::unique_ptr<CHttpClient> client = makeClient ? makeClient() : std::make_unique<CHttpClient>();
  {
    std::lock_guard lock(r.mutex);
    self->client = client.get();
    if (r.stopping && client) client->Abort();
  }
  while (client && control->running != 0 && !r.stopping) {
    std::string answer;
    client->Fetch(url, answer);
    // Only the answer counts: a failure leaves it empty, which ends the reporter.
    if (r.stopping || answer.find('1') == std::string::npos) break;
    if (!platform::SleepUnlessStopped(kHeartbeatIntervalMs, r.stopping)) break;
  }
  {
    std::lock_guard lock(r.mutex);
    self->client = nullptr;
    self->done = true;
  }
  client.reset();
  --r.running;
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

void StartHeartbeat(const std::string& portalHost, const std::string& userId,
                    const std::string& gameId, const std::string& fId,
                    std::shared_ptr<HeartbeatControl> control) {
  StartHeartbeat(portalHost, userId, gameId, fId, std::move(control), nullptr);
}

void StartHeartbeat(const std::string& portalHost, const std::string& userId,
                    const std::string& gameId, const std::string& fId,
                    std::shared_ptr<HeartbeatControl> control, HttpClientFactory makeClient) {
  if (!control) return;
  std::string url = HeartbeatUrl(portalHost, platform::ToCp936(userId), platform::ToCp936(gameId),
                                 platform::ToCp936(fId));
  Registry& r = Reporters();
  std::lock_guard lock(r.mutex);
  if (r.stopping) return;
  JoinEnded(r);
  Reporter& self = r.reporters.emplace_back();
  ++r.running;
  self.thread =
      std::thread(Report, &self, std::move(url), std::move(control), std::move(makeClient));
}

void StopAllHeartbeats() {
  Registry& r = Reporters();
  std::list<Reporter> all;
  {
    std::lock_guard lock(r.mutex);
    r.stopping = true;
    for (Reporter& reporter : r.reporters) {
      if (reporter.client != nullptr) reporter.client->Abort();
    }
    all.splice(all.end(), r.reporters);
  }
  platform::WakeSleepers();
  for (Reporter& reporter : all) reporter.thread.join();
  r.stopping = false;
}

int RunningHeartbeats() {
  return Reporters().running.load();
}

}  // namespace net
