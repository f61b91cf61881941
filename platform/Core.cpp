#include "platform/Core.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/Backend.h"
#include "platform/Dispatch.h"
#include "platform/Platform.h"
#include "platform/Wnd.h"

namespace platform {
namespace {

Backend* gBackend = nullptr;
std::thread::id gUiThread;

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  int64_t periodMs;
  int64_t dueMs;
  uint64_t order;  // arming order breaks ties between timers due at the same moment
};

struct CoreState {
  // Posted messages cross threads; everything else is used on the user-interface thread.
  std::mutex queueMutex;
  std::deque<MSG> queue;

  uint64_t nextHandle = 1;
  std::unordered_map<HWND, CWnd*> windows;
  std::vector<HWND> creationOrder;
  std::vector<Timer> timers;
  uint64_t timerOrder = 0;
  std::vector<HWND> modalStack;
  CWnd* mainWindow = nullptr;
  UINT keyModifiers = 0;
};

CoreState& state() {
  static CoreState s;
  return s;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "platform: %s\n", what);
  std::abort();
}

// A posted task travels as a message to no window; lParam owns the task.
constexpr UINT kTaskMessage = 0x8000 + 0x102;

void DeliverQueued(MSG msg) {
  if (msg.message == WM_QUIT && msg.hwnd == kNoWindow) {
    CurrentBackend().QuitLoop(static_cast<int>(msg.wParam));
    return;
  }
  if (msg.message == kTaskMessage && msg.hwnd == kNoWindow) {
    std::unique_ptr<std::function<void()>> task(
        reinterpret_cast<std::function<void()>*>(msg.lParam));
    if (task && *task) (*task)();
    return;
  }
  if (core::Lookup(msg.hwnd) == nullptr) return;  // the window is gone: drop
  if (dispatch::Input(msg)) return;
}

}  // namespace

void SetBackend(Backend* backend) {
  gBackend = backend;
  gUiThread = std::this_thread::get_id();
}

Backend& CurrentBackend() {
  if (gBackend == nullptr) Fail("no backend: call platform::SetBackend first");
  return *gBackend;
}

bool HasBackend() {
  return gBackend != nullptr;
}

bool IsUiThread() {
  return std::this_thread::get_id() == gUiThread;
}

namespace core {

void AssertUiThread(const char* what) {
  if (!IsUiThread()) {
    std::fprintf(stderr, "platform: %s called off the user-interface thread\n", what);
    std::abort();
  }
}

HWND AllocateHandle() {
  return HWND{state().nextHandle++};
}

void Register(HWND hwnd, CWnd* wnd) {
  state().windows[hwnd] = wnd;
  state().creationOrder.push_back(hwnd);
}

void Unregister(HWND hwnd) {
  CoreState& s = state();
  s.windows.erase(hwnd);
  std::erase(s.creationOrder, hwnd);
  std::erase(s.modalStack, hwnd);
  DisarmAllTimers(hwnd);
  if (s.mainWindow != nullptr && s.mainWindow->GetSafeHwnd() == hwnd) {
    // The main window is going: the loop ends once the current message is done, and nothing
    // may reach the object through this pointer afterwards.
    s.mainWindow = nullptr;
    PostQuitMessage(0);
  }
}

CWnd* Lookup(HWND hwnd) {
  if (hwnd == kNoWindow) return nullptr;
  auto it = state().windows.find(hwnd);
  return it == state().windows.end() ? nullptr : it->second;
}

void ForEachOwned(HWND owner, void (*fn)(CWnd*, void*), void* context) {
  // Copy first: the callback may destroy windows.
  std::vector<HWND> order = state().creationOrder;
  for (HWND h : order) {
    CWnd* w = Lookup(h);
    if (w != nullptr && w->GetParent() != nullptr && w->GetParent()->GetSafeHwnd() == owner) {
      fn(w, context);
    }
  }
}

void ArmTimer(HWND hwnd, UINT_PTR id, int64_t periodMs) {
  CoreState& s = state();
  DisarmTimer(hwnd, id);
  // Like the desktop's timers, nothing fires more often than every 10 ms.
  periodMs = std::max<int64_t>(periodMs, 10);
  s.timers.push_back({hwnd, id, periodMs, CurrentBackend().NowMs() + periodMs, s.timerOrder++});
  CurrentBackend().Wake();
}

bool DisarmTimer(HWND hwnd, UINT_PTR id) {
  return std::erase_if(state().timers,
                       [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) > 0;
}

void DisarmAllTimers(HWND hwnd) {
  std::erase_if(state().timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

void PushModal(HWND dialog) {
  state().modalStack.push_back(dialog);
}

void PopModal(HWND dialog) {
  std::erase(state().modalStack, dialog);
}

HWND TopModal() {
  const CoreState& s = state();
  return s.modalStack.empty() ? kNoWindow : s.modalStack.back();
}

bool InputAllowed(HWND target) {
  const CoreState& s = state();
  if (s.modalStack.empty()) return true;
  HWND modal = s.modalStack.back();
  // The modal dialog and the windows it owns take input; the rest wait.
  for (CWnd* w = Lookup(target); w != nullptr; w = w->GetParent()) {
    if (w->GetSafeHwnd() == modal) return true;
  }
  return false;
}

}  // namespace core

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == kNoWindow) return false;
  {
    std::lock_guard lock(state().queueMutex);
    state().queue.push_back({hwnd, message, wParam, lParam});
  }
  CurrentBackend().Wake();
  return true;
}

void PostTask(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  {
    std::lock_guard lock(state().queueMutex);
    state().queue.push_back({kNoWindow, kTaskMessage, 0, reinterpret_cast<LPARAM>(owned)});
  }
  CurrentBackend().Wake();
}

void PostQuitMessage(int exitCode) {
  {
    std::lock_guard lock(state().queueMutex);
    state().queue.push_back({kNoWindow, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
  }
  CurrentBackend().Wake();
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  core::AssertUiThread("SendMessage");
  CWnd* w = core::Lookup(hwnd);
  return w == nullptr ? 0 : w->WindowProc(message, wParam, lParam);
}

UINT GetKeyModifiers() {
  return state().keyModifiers;
}

int RunMessageLoop() {
  return CurrentBackend().RunLoop();
}

namespace dispatch {

bool HasPending() {
  CoreState& s = state();
  {
    std::lock_guard lock(s.queueMutex);
    if (!s.queue.empty()) return true;
  }
  const int64_t now = CurrentBackend().NowMs();
  return std::any_of(s.timers.begin(), s.timers.end(),
                     [&](const Timer& t) { return t.dueMs <= now; });
}

std::optional<int64_t> RunPending() {
  core::AssertUiThread("message dispatch");
  CoreState& s = state();
  // Messages posted while these are handled wait for the next round, so a window that posts to
  // itself in a loop cannot starve the timers or the backend's own events.
  size_t budget;
  {
    std::lock_guard lock(s.queueMutex);
    budget = s.queue.size();
  }
  for (; budget > 0; --budget) {
    MSG msg;
    {
      std::lock_guard lock(s.queueMutex);
      if (s.queue.empty()) break;
      msg = s.queue.front();
      s.queue.pop_front();
    }
    DeliverQueued(msg);
  }

  // Timers: each due timer fires once per round, earliest first; a timer that is late does not
  // fire several times to catch up.
  const int64_t now = CurrentBackend().NowMs();
  std::vector<Timer> due;
  for (const Timer& t : s.timers) {
    if (t.dueMs <= now) due.push_back(t);
  }
  std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
    return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
  });
  for (const Timer& t : due) {
    // The timer may have been killed or re-armed by an earlier handler of this round.
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& x) {
      return x.hwnd == t.hwnd && x.id == t.id && x.order == t.order;
    });
    if (it == s.timers.end()) continue;
    it->dueMs = now + it->periodMs;
    DeliverQueued({t.hwnd, WM_TIMER, t.id, 0});
  }

  {
    std::lock_guard lock(s.queueMutex);
    if (!s.queue.empty()) return 0;
  }
  if (s.timers.empty()) return std::nullopt;
  int64_t next = s.timers.front().dueMs;
  for (const Timer& t : s.timers) next = std::min(next, t.dueMs);
  return std::max<int64_t>(0, next - CurrentBackend().NowMs());
}

bool Input(const MSG& input) {
  core::AssertUiThread("input dispatch");
  MSG msg = input;
  CWnd* target = core::Lookup(msg.hwnd);
  if (target == nullptr) return true;
  if ((IsKeyMessage(msg.message) || IsMouseMessage(msg.message)) && !core::InputAllowed(msg.hwnd)) {
    return true;
  }
  // The filter chain: the target, the windows above it, then the main window if it was not
  // among them. Handles are re-checked between steps since a filter may destroy windows.
  CWnd* mainWnd = state().mainWindow;
  bool mainSeen = false;
  for (CWnd* w = target; w != nullptr; w = w->GetParent()) {
    if (w == mainWnd) mainSeen = true;
    if (w->PreTranslateMessage(&msg)) return true;
    if (core::Lookup(input.hwnd) == nullptr) return true;
  }
  if (!mainSeen && mainWnd != nullptr && mainWnd->GetSafeHwnd() != kNoWindow) {
    if (mainWnd->PreTranslateMessage(&msg)) return true;
  }
  target = core::Lookup(msg.hwnd);
  if (target != nullptr) target->WindowProc(msg.message, msg.wParam, msg.lParam);
  return false;
}

void LeftButtonDown(HWND hwnd, POINT client, WPARAM keys, bool doubleClick) {
  CWnd* w = core::Lookup(hwnd);
  if (w == nullptr || !core::InputAllowed(hwnd)) return;
  POINT screen = client;
  w->ClientToScreen(&screen);
  const LRESULT hit = w->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  if (core::Lookup(hwnd) == nullptr) return;
  if (hit != HTCLIENT && hit != HTNOWHERE) {
    w->SendMessage(doubleClick ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit),
                   MAKELPARAM(screen.x, screen.y));
    return;
  }
  Input({hwnd, doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, keys | MK_LBUTTON,
         MAKELPARAM(client.x, client.y)});
}

void SetKeyModifiers(UINT modifiers) {
  state().keyModifiers = modifiers & (MOD_SHIFT | MOD_CONTROL | MOD_ALT);
}

void CloseRequest(HWND hwnd) {
  if (CWnd* w = core::Lookup(hwnd)) w->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace dispatch
}  // namespace platform

void SetMainWindow(CWnd* wnd) {
  platform::state().mainWindow = wnd;
}
CWnd* GetMainWindow() {
  return platform::state().mainWindow;
}
