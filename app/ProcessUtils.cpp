/*
 * Passes the privilege request on to the platform and looks for a program by comparing lower-cased
 * names over one list of processes.
 */
#include "app/ProcessUtils.h"

#include <string>

#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "platform/Posix.h"

void EnableDebugPrivilege() {
  platform::posix::EnableDebugPrivilege();
}

BOOL IsProcessRunning(std::string_view exeName) {
  if (exeName.empty()) return FALSE;
  const std::string wanted = platform::AsciiLower(exeName);
  const auto processes = platform::ListProcesses(kMaxProcessesExamined);
  // A list that cannot be had also answers FALSE, so FALSE does not prove that the program is
  // absent.
  if (!processes) return FALSE;
  for (const platform::ProcessEntry& p : *processes) {
    if (p.pid == 0 || p.exeName.empty()) continue;
    if (platform::AsciiLower(p.exeName) == wanted) return TRUE;
  }
  return FALSE;
}
