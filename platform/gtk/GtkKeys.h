// Key symbols of GDK and the virtual-key codes the windows speak.
#pragma once

#include "platform/Win.h"

namespace platform::gtk {

// The virtual-key code of a GDK key value, or 0 for keys the program has no code for.
UINT VirtualKeyFromGdk(unsigned keyval);

// The GDK key value (the X key symbol) of a virtual-key code, or 0 for codes with no key here.
// Where several keys share a code (Return and keypad Enter), the main keyboard's key is chosen.
unsigned GdkKeyFromVirtualKey(UINT vk);

}  // namespace platform::gtk
