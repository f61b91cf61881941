// Key symbols of GDK and the virtual-key codes the windows speak.
#pragma once

#include "platform/Win.h"

namespace platform::gtk {

// The virtual-key code of a GDK key value, or 0 for keys the program has no code for.
UINT VirtualKeyFromGdk(unsigned keyval);

}  // namespace platform::gtk
