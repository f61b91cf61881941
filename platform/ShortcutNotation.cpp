/*
 * Builds a shortcut's text by putting the modifier prefixes before the key's name. Letters,
 * digits, function keys and the number pad are named by arithmetic on the key code, the other keys
 * from a fixed list. An empty key name means the key is unsupported and makes the whole result
 * empty.
 */
#include "platform/ShortcutNotation.h"

namespace platform {

namespace {

// The XKB key-symbol name of a virtual key: the keys the X11 hot keys can grab, by the same
// key symbols.
std::string KeyName(UINT vk) {
  // Letter key codes equal the ASCII capitals, so 'C' becomes "c".
  if ((vk >= 'A' && vk <= 'Z')) return std::string(1, static_cast<char>(vk - 'A' + 'a'));
  if (vk >= '0' && vk <= '9') return std::string(1, static_cast<char>(vk));
  // VK_F10 lies 9 above VK_F1, and adding 1 gives "F10".
  if (vk >= VK_F1 && vk <= VK_F24) return "F" + std::to_string(vk - VK_F1 + 1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return "KP_" + std::to_string(vk - VK_NUMPAD0);
  switch (vk) {
    case VK_BACK:
      return "BackSpace";
    case VK_TAB:
      return "Tab";
    case VK_RETURN:
      return "Return";
    case VK_PAUSE:
      return "Pause";
    case VK_CAPITAL:
      return "Caps_Lock";
    case VK_ESCAPE:
      return "Escape";
    case VK_SPACE:
      return "space";
    case VK_PRIOR:
      return "Page_Up";
    case VK_NEXT:
      return "Page_Down";
    case VK_END:
      return "End";
    case VK_HOME:
      return "Home";
    case VK_LEFT:
      return "Left";
    case VK_UP:
      return "Up";
    case VK_RIGHT:
      return "Right";
    case VK_DOWN:
      return "Down";
    case VK_INSERT:
      return "Insert";
    case VK_DELETE:
      return "Delete";
    case VK_MULTIPLY:
      return "KP_Multiply";
    case VK_ADD:
      return "KP_Add";
    case VK_SUBTRACT:
      return "KP_Subtract";
    case VK_DECIMAL:
      return "KP_Decimal";
    case VK_DIVIDE:
      return "KP_Divide";
    case VK_NUMLOCK:
      return "Num_Lock";
    case VK_SCROLL:
      return "Scroll_Lock";
    default:
      return "";  // modifier keys are no trigger of their own
  }
}

}  // namespace

std::string PortalShortcutTrigger(UINT modifiers, UINT vk) {
  // One unknown modifier bit refuses the whole combination; dropping it would name a different
  // shortcut.
  if ((modifiers & ~(MOD_CONTROL | MOD_SHIFT | MOD_ALT)) != 0) return "";
  std::string key = KeyName(vk);
  if (key.empty()) return "";
  std::string trigger;
  // The order is fixed here, not by the caller: MOD_ALT | MOD_CONTROL with VK_F4 gives
  // "CTRL+ALT+F4".
  if ((modifiers & MOD_CONTROL) != 0) trigger += "CTRL+";
  if ((modifiers & MOD_SHIFT) != 0) trigger += "SHIFT+";
  if ((modifiers & MOD_ALT) != 0) trigger += "ALT+";
  return trigger + key;
}

}  // namespace platform
