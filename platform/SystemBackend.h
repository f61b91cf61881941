// A backend of the process's own services only: the environment, the running executable, the
// clock, the process list and starting programs. It has no display: it makes no windows or
// browser views, and every desktop service answers "not available".
//
// The program runs on it until it knows that it will show its launcher, so that installing (a
// downloaded copy started from a script, a session without a display, "/s") needs no display.
#pragma once

#include <memory>

#include "platform/Backend.h"

namespace platform {

std::unique_ptr<Backend> CreateSystemBackend();

}  // namespace platform
