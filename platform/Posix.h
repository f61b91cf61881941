// The real operating-system services the backends share: the process list over /proc, detached
// program start, the running executable's path, the environment, local time, whole writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// The process environment's value of `name`, or nothing when it is not set.
std::optional<std::string> GetEnv(const char* name);

// The local date and time now, in the zone's rules.
LocalTime LocalNow();

// Writes all of `data` to `fd`, going on after interrupted and partial writes; false on an error.
bool WriteAll(int fd, std::string_view data);

}  // namespace platform::posix
