// Key combinations in the notation desktops use for global shortcuts (the freedesktop shortcuts
// specification, which the desktop portal's GlobalShortcuts speaks): modifiers and then the
// key's XKB key-symbol name, joined by "+", as in "CTRL+SHIFT+F10".
#pragma once

#include <string>

#include "platform/Win.h"

namespace platform {

// The trigger for virtual key `vk` with the MOD_* `modifiers` (CTRL, SHIFT, ALT, in that order);
// letters are named by their unshifted key symbol ("CTRL+a"). "" for a key that has no name
// there (a modifier key alone, an unknown code) and for modifiers other than MOD_*.
std::string PortalShortcutTrigger(UINT modifiers, UINT vk);

}  // namespace platform
