/*
 * Passes requests for system services on to the backend that CurrentBackend() names at the time of
 * the call, mostly unchanged. Some functions do work first: web addresses are checked, command
 * lines are split into arguments, and a modeless message box is moved to the user-interface
 * thread. The interruptible sleep also has its default form here, in two Backend methods that
 * share one mutex and one condition variable; whoever wants to cut a sleep short sets the stop
 * flag first and then calls WakeSleepers.
 */
#include "platform/Platform.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/Ascii.h"
#include "platform/CommandLine.h"

namespace platform {
namespace {

// Taken while the program's static objects are made, before main runs.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

}  // namespace

double MillisecondsSinceProcessStart() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart)
      .count();
}

int64_t NowMs() {
  return CurrentBackend().NowMs();
}
LocalTime LocalNow() {
  return CurrentBackend().LocalNow();
}
void Sleep(int64_t ms) {
  // Zero and negative times return at once and never reach the backend.
  if (ms > 0) CurrentBackend().Sleep(ms);
}
bool SleepUnlessStopped(int64_t ms, const std::atomic<bool>& stop) {
  return CurrentBackend().SleepUnlessStopped(ms, stop);
}
void WakeSleepers() {
  CurrentBackend().WakeSleepers();
}

namespace {
// The real clock's sleepers wait here; WakeSleepers notifies under the lock, so a flag set before
// the call is never missed by a sleeper that is about to wait.
std::mutex gSleepMutex;
std::condition_variable gSleepWake;
}  // namespace

// Waits on the real steady clock until the deadline or until the flag is seen set. The flag is
// tested before the first wait and after every wake-up, so a stray wake-up does not end the sleep,
// and a negative `ms` counts as 0: one look at the flag without blocking.
bool Backend::SleepUnlessStopped(int64_t ms, const std::atomic<bool>& stop) {
  std::unique_lock lock(gSleepMutex);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(ms, 0));
  // wait_until answers the flag's last state, so a flag found set right at the deadline still
  // gives false.
  return !gSleepWake.wait_until(lock, deadline, [&] { return stop.load(); });
}

// The flag is set without this mutex, so a sleeper may have just read it as clear and not yet be
// waiting. Such a sleeper holds the mutex until its wait begins; taking the mutex once lets it get
// there, and the notify then reaches it. Sleepers whose flag is still clear go back to waiting.
void Backend::WakeSleepers() {
  { std::lock_guard lock(gSleepMutex); }
  gSleepWake.notify_all();
}

SIZE PrimaryScreenSize() {
  return CurrentBackend().PrimaryScreenSize();
}
RECT WorkArea() {
  return CurrentBackend().WorkArea();
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
  return CurrentBackend().MessageBox({owner, std::string(text), std::string(caption), type});
}

bool IsWebAddress(std::string_view url) {
  // The scheme and at least one character after it.
  auto startsWithNoCase = [&](std::string_view prefix) {
    return url.size() > prefix.size() &&
           AsciiEqualsIgnoreCase(url.substr(0, prefix.size()), prefix);
  };
  // The cast keeps bytes from 0x80 up, as in UTF-8 text, out of the control range; as signed chars
  // they would be negative and be refused.
  for (char c : url) {
    // Control characters and spaces never belong in an address handed to another program.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  return startsWithNoCase("http://") || startsWithNoCase("https://");
}

bool IsPanelAddress(std::string_view url) {
  // The length is tested first, so an overlong address is refused without being scanned.
  return url.size() <= kMaxPanelAddressBytes && IsWebAddress(url);
}

void MessageBoxModeless(std::string_view text, std::string_view caption, UINT type) {
  // The request holds its own copies of both texts, because the caller's views may be gone when a
  // posted task runs.
  MessageBoxRequest request{kNoWindow, std::string(text), std::string(caption), type, true};
  if (IsUiThread()) {
    CurrentBackend().MessageBoxModeless(request);
    return;
  }
  PostTask([request = std::move(request)] { CurrentBackend().MessageBoxModeless(request); });
}

bool ClearWebsiteData(uint32_t kinds) {
  return CurrentBackend().ClearWebsiteData(kinds);
}

void TrimWebProcesses() {
  CurrentBackend().TrimWebProcesses();
}

bool OpenUrl(std::string_view url) {
  if (!IsWebAddress(url)) return false;
  return CurrentBackend().OpenUrl(std::string(url));
}

bool StartDetached(const std::string& program, std::string_view parameters,
                   const std::string& workingFolder) {
  return CurrentBackend().StartDetached(program, SplitWindowsCommandLine(parameters),
                                        workingFolder);
}

bool IsNetworkAlive() {
  return CurrentBackend().IsNetworkAlive();
}

bool AddTrayIcon(HWND hwnd, UINT id, UINT callbackMessage, std::span<const unsigned char> png,
                 const std::string& tip, const std::vector<MenuItem>& menu) {
  return CurrentBackend().AddTrayIcon(hwnd, id, callbackMessage, png, tip, menu);
}

bool RemoveTrayIcon(HWND hwnd, UINT id) {
  return CurrentBackend().RemoveTrayIcon(hwnd, id);
}

void TrackPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT at) {
  CurrentBackend().TrackPopupMenu(owner, items, at);
}

POINT GetCursorPos() {
  return CurrentBackend().CursorPos();
}

HotKeyResult RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk,
                            std::string_view description) {
  return CurrentBackend().RegisterHotKey(hwnd, id, modifiers, vk, std::string(description));
}

std::string HotKeyTrigger(HWND hwnd, int id) {
  return CurrentBackend().HotKeyTrigger(hwnd, id);
}

bool UnregisterHotKey(HWND hwnd, int id) {
  return CurrentBackend().UnregisterHotKey(hwnd, id);
}

std::string GetModulePath() {
  return CurrentBackend().ModulePath();
}

std::string GetModuleDir() {
  std::string path = GetModulePath();
  const size_t slash = path.rfind('/');
  // The slash is kept so that a file name can be appended directly: "/opt/app/run" gives
  // "/opt/app/". A path without a slash gives "".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::optional<std::vector<ProcessEntry>> ListProcesses(size_t max) {
  return CurrentBackend().ListProcesses(max);
}

}  // namespace platform
