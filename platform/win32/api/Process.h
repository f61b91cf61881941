// Processes, the program's own process and its environment, over Win32. Plain C++ (no
// <windows.h>): text is UTF-8 unless it is a command line, which is UTF-16 as Windows takes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace w32 {

struct ProcessInfo {
  uint32_t pid = 0;
  std::string exeName;  // the executable's base file name
};

// Every process of the system from one Toolhelp snapshot, in the snapshot's order; nothing when
// no snapshot can be taken.
std::optional<std::vector<ProcessInfo>> ListProcesses();

// Enables the debug privilege in the process's token, so that other users' processes can be
// opened with full access where the account holds that privilege. True when the privilege is
// now enabled (an account without it gets false).
bool EnableDebugPrivilege();

// The command line that gives a C or C++ program `args` as argv[0], argv[1], ... by the rules
// of the C runtime's parser (and CommandLineToArgvW): each argument with a blank, a quote or
// nothing at all is quoted, quotes inside are escaped and the backslashes before them doubled.
// argv[0] is read by its own rule (everything up to the next quote, no escapes), so it is always
// quoted as it is; a program path holds no quotes.
std::wstring JoinCommandLine(const std::vector<std::wstring>& args);

// Starts `program` (a full path; "/" or "\" separators) with `args` in `folder` (the current
// folder when empty) as a process that no one waits for: no console of ours, no handles
// inherited, its own process group. False when it could not be started.
bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder);

// No dialog from Windows when this process crashes or a drive or library is missing: a fault
// ends the process at once with its exception code.
void SetQuietErrorMode();

// The process's whole command line as Windows keeps it (GetCommandLineW), program name included.
std::string ProcessCommandLine();

// The running executable's full path (any length), with "/" separators.
std::string ExecutablePath();

// The environment's value of `name` (UTF-8), nothing when it is not set.
std::optional<std::string> GetEnv(const char* name);

struct LocalClock {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalClock LocalNow();

// Trims the working set of every process of the system that can be opened with full access:
// limits set to "as the system sees fit", then emptied. False when no process snapshot could be
// taken (nothing is trimmed then).
bool TrimAllWorkingSets();
// The working set of this process in bytes (0 when it cannot be read).
uint64_t OwnWorkingSetBytes();

}  // namespace w32
