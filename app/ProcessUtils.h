// Process utilities: the debug privilege and the search for a running program by name.
#pragma once

#include <string_view>

#include "platform/Win.h"

// How many processes the search looks at, at most.
inline constexpr size_t kMaxProcessesExamined = 1024;

// Raises the process's debug privilege where the system has one (Windows), so that the cache
// clearing can open other processes with full access; on Linux processes need no privilege to
// be inspected or trimmed by their own user, so there is nothing to raise.
void EnableDebugPrivilege();

// TRUE when a running process's executable has the file name `exeName` (the whole base name,
// any letter case). Processes whose executable cannot be read never match.
BOOL IsProcessRunning(std::string_view exeName);
