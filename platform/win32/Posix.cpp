// The operating-system services of platform/Posix.h over Win32.
#include "platform/Posix.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

#include "platform/win32/api/Process.h"

namespace platform::posix {

std::optional<std::vector<ProcessEntry>> ListProcesses(size_t max) {
  auto listed = w32::ListProcesses();
  if (!listed) return std::nullopt;
  std::sort(listed->begin(), listed->end(),
            [](const w32::ProcessInfo& a, const w32::ProcessInfo& b) { return a.pid < b.pid; });
  if (listed->size() > max) listed->resize(max);
  std::vector<ProcessEntry> out;
  out.reserve(listed->size());
  for (w32::ProcessInfo& p : *listed) {
    if (p.pid > static_cast<uint32_t>(INT_MAX)) continue;
    out.push_back({static_cast<int>(p.pid), std::move(p.exeName)});
  }
  return out;
}

void EnableDebugPrivilege() {
  // Whether the account holds the privilege is not asked: without it the clearing trims what it
  // may open anyway.
  w32::EnableDebugPrivilege();
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingFolder) {
  return w32::StartProcess(program, args, workingFolder);
}

namespace {

void ExitAtOnce(int signal) {
  std::_Exit(128 + signal);
}

}  // namespace

void InstallProcessHandlers() {
  // No crash box, no "insert a disk" box, no box for a missing library: a fault ends the
  // process at once. Windows has no broken-pipe signal: such a write already reports an error.
  w32::SetQuietErrorMode();
  // abort() and the C runtime's fatal signals end the process without a message of their own.
  for (int s : {SIGSEGV, SIGILL, SIGFPE, SIGABRT}) std::signal(s, ExitAtOnce);
}

std::string ExecutablePath() {
  return w32::ExecutablePath();
}

std::optional<std::string> GetEnv(const char* name) {
  return w32::GetEnv(name);
}

LocalTime LocalNow() {
  const w32::LocalClock t = w32::LocalNow();
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // The C runtime writes at most INT_MAX bytes at once.
    const unsigned chunk = static_cast<unsigned>(std::min<size_t>(data.size(), INT_MAX));
    const int n = ::_write(fd, data.data(), chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace platform::posix
