// The real backend: GTK 3 on X11.
#pragma once

#include <memory>

#include "platform/Backend.h"

namespace platform::gtk {

// Initialises GTK on the X11 display (whatever session the desktop runs) and answers the backend,
// or nullptr when no display can be opened.
std::unique_ptr<Backend> CreateBackend(int* argc, char*** argv);

}  // namespace platform::gtk
