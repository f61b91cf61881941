// The real operating-system services the backends share: the process list, detached program
// start, the process's crash behaviour, the running executable's path, the environment, local
// time, whole writes. On Linux over POSIX and /proc (platform/Posix.cpp); on Windows over Win32
// (platform/win32/Posix.cpp), under the same names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Backend.h"

namespace platform::posix {

// The system's running processes, in ascending id order, at most `max` of them (the lowest ids).
// A process whose executable cannot be read (on Linux another user's, a kernel thread) has an
// empty exeName. Nothing when the processes cannot be listed.
std::optional<std::vector<ProcessEntry>> ListProcesses(size_t max);

#ifndef _WIN32
// The same for the processes under `procRoot`, a tree laid out as /proc.
std::optional<std::vector<ProcessEntry>> ListProcesses(const std::string& procRoot, size_t max);
#endif

// Enables the process's debug privilege where the system has one (Windows), so that the cache
// clearing may open other users' processes as far as the account allows; nothing to do on Linux,
// where a program may trim only what is its own.
void EnableDebugPrivilege();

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
