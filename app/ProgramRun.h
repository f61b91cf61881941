// The program's run from its command line to its exit code, shared by the entries of both
// systems (app/main.cpp, app/win32/main.cpp); each brings only how its window backend opens.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Platform.h"

namespace app {

// Opens the display's window backend, or answers null when there is none (the entry says why).
using OpenWindowBackend = std::function<std::unique_ptr<platform::Backend>()>;

// Runs the application object on the process's own services: installing needs no display, so
// the window backend opens only when start-up goes on to the launcher. Answers the exit code.
// No heartbeat thread outlives the call.
int RunProgram(const std::string& commandText, const OpenWindowBackend& openWindowBackend);

}  // namespace app
