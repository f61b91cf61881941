// The real operating-system services the backends share: the process list over /proc, detached
// program start, the running executable's path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace platform::posix {

// Lists the processes under `procRoot` ("/proc" on a live system), in ascending id order, at most
// `max` of them. A process whose executable cannot be read (another user's, a kernel thread)
// has an empty exeName.
std::optional<std::vector<ProcessEntry>> ListProcesses(const std::string& procRoot, size_t max);

// Starts `program` with `args` as a process of its own session, not a child that must be
// reaped, in `workingFolder` (the current folder when empty). False when it could not be
// started (no such program, not executable, no such folder).
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingFolder);

// The process's crash and library-error behaviour: a fatal signal ends the process at once,
// without a core dump or a crash report; a write to a closed pipe or socket reports its error to
// the caller instead of ending the process.
void InstallProcessHandlers();

// The path of the running executable.
std::string ExecutablePath();

}  // namespace platform::posix
