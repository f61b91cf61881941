/*
 * Translates between GDK key values and Windows virtual-key codes, one function for each
 * direction. Runs of consecutive codes are mapped by offset and the rest by a switch; 0 means no
 * counterpart. The two are not exact inverses: several key values fold into one virtual key, and
 * the way back picks a single representative, so Shift_R comes back as Shift_L.
 */
#include "platform/gtk/GtkKeys.h"

#include <gdk/gdkkeysyms.h>

namespace platform::gtk {

// Works on the key value, after Shift and Num Lock have had their effect. Both letter cases give
// the same code: 'c' and 'C' are each offset 2, so 'A' + 2 = 67. A shifted digit that arrives as a
// punctuation sign has no entry and gives 0.
UINT VirtualKeyFromGdk(unsigned keyval) {
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return keyval - GDK_KEY_a + 'A';
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return keyval - GDK_KEY_A + 'A';
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return keyval - GDK_KEY_0 + '0';
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return keyval - GDK_KEY_F1 + VK_F1;
  // Keypad digits keep codes of their own, apart from the top row. With Num Lock off the same keys
  // send values such as KP_Home, which the switch folds into the ordinary navigation keys.
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return keyval - GDK_KEY_KP_0 + VK_NUMPAD0;
  switch (keyval) {
    case GDK_KEY_BackSpace:
      return VK_BACK;
    case GDK_KEY_Tab:
    // X11 keyboard maps commonly send this value for Shift+Tab; without the case that combination
    // would give 0.
    case GDK_KEY_ISO_Left_Tab:
      return VK_TAB;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return VK_RETURN;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
      return VK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
      return VK_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
      return VK_MENU;
    case GDK_KEY_Pause:
      return VK_PAUSE;
    case GDK_KEY_Caps_Lock:
      return VK_CAPITAL;
    case GDK_KEY_Escape:
      return VK_ESCAPE;
    case GDK_KEY_space:
      return VK_SPACE;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      return VK_PRIOR;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      return VK_NEXT;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return VK_END;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return VK_HOME;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return VK_LEFT;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return VK_UP;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return VK_RIGHT;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return VK_DOWN;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert:
      return VK_INSERT;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      return VK_DELETE;
    case GDK_KEY_KP_Multiply:
      return VK_MULTIPLY;
    case GDK_KEY_KP_Add:
      return VK_ADD;
    case GDK_KEY_KP_Subtract:
      return VK_SUBTRACT;
    case GDK_KEY_KP_Decimal:
      return VK_DECIMAL;
    case GDK_KEY_KP_Divide:
      return VK_DIVIDE;
    case GDK_KEY_Num_Lock:
      return VK_NUMLOCK;
    case GDK_KEY_Scroll_Lock:
      return VK_SCROLL;
    default:
      return 0;
  }
}

// HotKeys::Register feeds the result to XKeysymToKeycode, which works because GDK key values are X
// keysyms; on 0 it takes no grab. Letters come back in lower case: 'K' is offset 10 and gives
// GDK_KEY_a + 10.
unsigned GdkKeyFromVirtualKey(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + GDK_KEY_a;
  if (vk >= '0' && vk <= '9') return vk - '0' + GDK_KEY_0;
  if (vk >= VK_F1 && vk <= VK_F24) return vk - VK_F1 + GDK_KEY_F1;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return vk - VK_NUMPAD0 + GDK_KEY_KP_0;
  switch (vk) {
    case VK_BACK:
      return GDK_KEY_BackSpace;
    case VK_TAB:
      return GDK_KEY_Tab;
    case VK_RETURN:
      // Stands for the main key only; the keypad's Enter shares VK_RETURN and cannot be recovered
      // from it.
      return GDK_KEY_Return;
    case VK_SHIFT:
      return GDK_KEY_Shift_L;
    case VK_CONTROL:
      return GDK_KEY_Control_L;
    case VK_MENU:
      return GDK_KEY_Alt_L;
    case VK_PAUSE:
      return GDK_KEY_Pause;
    case VK_CAPITAL:
      return GDK_KEY_Caps_Lock;
    case VK_ESCAPE:
      return GDK_KEY_Escape;
    case VK_SPACE:
      return GDK_KEY_space;
    case VK_PRIOR:
      // From here on the navigation keys come back as the main block's values, so KP_Page_Up
      // turned into VK_PRIOR returns as Page_Up.
      return GDK_KEY_Page_Up;
    case VK_NEXT:
      return GDK_KEY_Page_Down;
    case VK_END:
      return GDK_KEY_End;
    case VK_HOME:
      return GDK_KEY_Home;
    case VK_LEFT:
      return GDK_KEY_Left;
    case VK_UP:
      return GDK_KEY_Up;
    case VK_RIGHT:
      return GDK_KEY_Right;
    case VK_DOWN:
      return GDK_KEY_Down;
    case VK_INSERT:
      return GDK_KEY_Insert;
    case VK_DELETE:
      return GDK_KEY_Delete;
    case VK_MULTIPLY:
      return GDK_KEY_KP_Multiply;
    case VK_ADD:
      return GDK_KEY_KP_Add;
    case VK_SUBTRACT:
      return GDK_KEY_KP_Subtract;
    case VK_DECIMAL:
      return GDK_KEY_KP_Decimal;
    case VK_DIVIDE:
      return GDK_KEY_KP_Divide;
    case VK_NUMLOCK:
      return GDK_KEY_Num_Lock;
    case VK_SCROLL:
      return GDK_KEY_Scroll_Lock;
    default:
      return 0;
  }
}

}  // namespace platform::gtk
