// The real backend on Windows: Win32 windows and the thread's message loop.
#pragma once

#include <memory>

#include "platform/Backend.h"

namespace platform::win32 {

// The backend of the calling thread, which becomes the user-interface thread; nullptr when the
// session has no desktop to make windows on.
std::unique_ptr<Backend> CreateBackend();

}  // namespace platform::win32
