#include "app/ProcessUtils.h"

#include <string>

#include "platform/Platform.h"

void EnableDebugPrivilege() {}

namespace {

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

BOOL IsProcessRunning(std::string_view exeName) {
  if (exeName.empty()) return FALSE;
  const std::string wanted = AsciiLower(exeName);
  const auto processes = platform::ListProcesses(kMaxProcessesExamined);
  if (!processes) return FALSE;
  for (const platform::ProcessEntry& p : *processes) {
    if (p.pid == 0 || p.exeName.empty()) continue;
    if (AsciiLower(p.exeName) == wanted) return TRUE;
  }
  return FALSE;
}
