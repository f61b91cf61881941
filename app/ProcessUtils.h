// Process utilities: the debug privilege and the search for a running program by name.
#pragma once

#include <string_view>

#include "platform/Win.h"

// How many processes the search looks at, at most.
inline constexpr size_t kMaxProcessesExamined = 1024;

// Processes on this platform need no privilege to be inspected or trimmed by their own user, so
// there is nothing to raise.
void EnableDebugPrivilege();

// TRUE when a running process's executable has the file name `exeName` (the whole base name,
// any letter case). Processes whose executable cannot be read never match.
BOOL IsProcessRunning(std::string_view exeName);
