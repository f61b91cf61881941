#include "ui/game/GameService.h"

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <thread>
#include <utility>

#include "net/Heartbeat.h"
#include "platform/Platform.h"

std::optional<ServiceFields> SplitServiceParam(std::string_view parameter) {
  if (parameter.empty() || parameter.find('|') == std::string_view::npos) return std::nullopt;
  ServiceFields fields;
  std::string_view rest = parameter;
  for (std::string& field : fields) {
    const size_t bar = rest.find('|');
    if (bar == std::string_view::npos) continue;  // no "|" left: the field stays empty
    field = std::string(rest.substr(0, bar));
    rest.remove_prefix(bar + 1);
  }
  return fields;
}

namespace {

// The parcels and the notice target. `gate` is held shared by every thread that posts, and
// exclusively by the program's exit, after which nothing posts any more.
struct ServiceShared {
  std::shared_mutex gate;
  bool open = true;
  HWND target = kNoWindow;

  std::mutex parcelMutex;
  LPARAM nextParcel = 1;
  std::map<LPARAM, std::pair<HWND, std::string>> parcels;
  // The notice on its way to the window, if any: a further notice replaces its text.
  LPARAM pendingNotice = 0;
  // Windows whose parcels were dropped: a worker that posts to one later finds it closed.
  std::set<HWND> closed;

  std::atomic<bool> stopping{false};
  std::mutex blinkMutex;
  std::condition_variable blinkEnded;
  int blinkers = 0;
};

ServiceShared& Shared() {
  static ServiceShared* shared = new ServiceShared();  // outlives every thread that uses it
  return *shared;
}

// Posts `message` with `text` in a parcel; false when it could not be posted.
bool PostWithParcel(HWND to, UINT message, WPARAM wParam, std::string text) {
  ServiceShared& s = Shared();
  std::shared_lock lock(s.gate);
  if (!s.open || to == kNoWindow) return false;
  const LPARAM parcel = PutServiceParcel(to, std::move(text));
  if (parcel == 0) return false;  // the window has closed
  if (!platform::PostMessage(to, message, wParam, parcel)) {
    TakeServiceParcel(parcel);
    return false;
  }
  return true;
}

bool Post(HWND to, UINT message, WPARAM wParam) {
  ServiceShared& s = Shared();
  std::shared_lock lock(s.gate);
  return s.open && platform::PostMessage(to, message, wParam, 0);
}

}  // namespace

namespace {

// PutServiceParcel with the parcels' lock held.
LPARAM PutParcelLocked(ServiceShared& s, HWND to, std::string text) {
  if (s.closed.contains(to)) return 0;
  const LPARAM id = s.nextParcel++;
  s.parcels.emplace(id, std::make_pair(to, std::move(text)));
  return id;
}

}  // namespace

LPARAM PutServiceParcel(HWND to, std::string text) {
  ServiceShared& s = Shared();
  std::lock_guard lock(s.parcelMutex);
  return PutParcelLocked(s, to, std::move(text));
}

std::string TakeServiceParcel(LPARAM parcel) {
  ServiceShared& s = Shared();
  std::lock_guard lock(s.parcelMutex);
  auto it = s.parcels.find(parcel);
  if (it == s.parcels.end()) return {};
  std::string text = std::move(it->second.second);
  s.parcels.erase(it);
  return text;
}

void DropServiceParcels(HWND window) {
  ServiceShared& s = Shared();
  std::lock_guard lock(s.parcelMutex);
  std::erase_if(s.parcels, [&](const auto& p) { return p.second.first == window; });
  s.closed.insert(window);
}

size_t PendingServiceParcels() {
  ServiceShared& s = Shared();
  std::lock_guard lock(s.parcelMutex);
  return s.parcels.size();
}

void SetServiceTarget(HWND window) {
  ServiceShared& s = Shared();
  std::unique_lock lock(s.gate);
  s.target = window;
  // A game window made after a shutdown (only tests make one) takes notices again.
  s.open = true;
  s.stopping = false;
}

bool ReleaseServiceTarget(HWND window) {
  ServiceShared& s = Shared();
  std::unique_lock lock(s.gate);
  if (s.target != window) return false;
  s.target = kNoWindow;
  return true;
}

int32_t ServiceCallback(const char* text) {
  // The text is the library's: the part the program keeps is copied before anything else.
  std::string copy = DecodeServiceText(text, kMaxServiceNoticeBytes);
  ServiceShared& s = Shared();
  std::shared_lock lock(s.gate);
  if (!s.open || s.target == kNoWindow) return 0;
  const HWND target = s.target;
  LPARAM parcel = 0;
  {
    std::lock_guard parcels(s.parcelMutex);
    // However fast the library calls, one notice waits for the window at a time: the window
    // takes the latest text with it.
    auto pending = s.parcels.find(s.pendingNotice);
    if (pending != s.parcels.end() && pending->second.first == target) {
      pending->second.second = std::move(copy);
      return 1;
    }
    parcel = PutParcelLocked(s, target, std::move(copy));
    if (parcel == 0) return 0;  // the window has closed
    s.pendingNotice = parcel;
  }
  if (!platform::PostMessage(target, kMsgServiceNotice, 0, parcel)) {
    TakeServiceParcel(parcel);
    return 0;
  }
  return 1;
}

bool RequestServiceLink(const ServiceAccount& account, HWND target, int showFlag,
                        ServiceWorkerState* state) {
  std::optional<std::string> address =
      CServiceLibrary::Instance().SetLink(account.site, account.player, account.account);
  if (!address) return false;
  if (state != nullptr) state->serviceLinked = 1;
  // The chat panel shows web pages only: a local file, a script or data address, an empty
  // answer or an overlong one opens nothing.
  if (!platform::IsPanelAddress(*address)) {
    std::fprintf(stderr,
                 "mrvq: the customer-service library answered no chat page address (%zu "
                 "bytes); no chat panel opens\n",
                 address->size());
    return true;
  }
  PostWithParcel(target, kMsgChatLinked, static_cast<WPARAM>(showFlag), std::move(*address));
  return true;
}

void StartVipBlink(std::shared_ptr<ServiceWorkerState> state) {
  ServiceShared& s = Shared();
  {
    std::lock_guard lock(s.blinkMutex);
    // One blinker a window: a notice while it runs only keeps it blinking.
    if (state->blinkerRunning) return;
    state->blinkerRunning = true;
    ++s.blinkers;
  }
  std::thread([state = std::move(state)] {
    ServiceShared& s = Shared();
    const auto current = [&] {
      std::shared_lock lock(s.gate);
      return s.open && state->blinkGate && state->vipBlinking != 0;
    };
    WPARAM shown = 1;
    int64_t due = platform::NowMs();
    for (;;) {
      {
        // Decided under the lock that a new start looks at: either this blinker goes on or the
        // next start finds it gone.
        std::lock_guard lock(s.blinkMutex);
        if (!current()) {
          state->blinkerRunning = false;
          if (state->blinkGate) Post(state->window, kMsgVipBlinkEnd, 0);
          break;
        }
      }
      Post(state->window, kMsgVipBlinkFrame, shown);
      shown = 1 - shown;
      due += kVipBlinkStepMs;
      const int64_t now = platform::NowMs();
      if (due > now) platform::SleepUnlessStopped(due - now, s.stopping);
    }
    std::lock_guard lock(s.blinkMutex);
    --s.blinkers;
    s.blinkEnded.notify_all();
  }).detach();
}

int RunningVipBlinkers() {
  ServiceShared& s = Shared();
  std::lock_guard lock(s.blinkMutex);
  return s.blinkers;
}

void ShutdownCustomerService() {
  ServiceShared& s = Shared();
  {
    std::unique_lock lock(s.gate);
    s.open = false;
    s.target = kNoWindow;
  }
  {
    std::lock_guard lock(s.parcelMutex);
    s.parcels.clear();
  }
  // A sleeping blinker wakes at once and sees the gate closed.
  s.stopping = true;
  platform::WakeSleepers();
  std::unique_lock lock(s.blinkMutex);
  s.blinkEnded.wait(lock, [&] { return s.blinkers == 0; });
}

namespace {

HeartbeatStarter& Starter() {
  static HeartbeatStarter starter;
  return starter;
}

}  // namespace

void StartServiceHeartbeat(const std::string& portalHost, const std::string& userId,
                           const std::string& gameId, const std::string& fId,
                           std::shared_ptr<net::HeartbeatControl> control) {
  if (Starter()) {
    Starter()(portalHost, userId, gameId, fId, std::move(control));
  } else {
    net::StartHeartbeat(portalHost, userId, gameId, fId, std::move(control));
  }
}

HeartbeatStarter SetHeartbeatStarterForTesting(HeartbeatStarter starter) {
  return std::exchange(Starter(), std::move(starter));
}
