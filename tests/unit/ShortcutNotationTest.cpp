// Key combinations in the desktop portal's shortcut notation.
#include "platform/ShortcutNotation.h"

#include <gtest/gtest.h>

namespace {

TEST(ShortcutNotationTest, ModifiersThenTheKeySymbolName) {
  const struct {
    UINT modifiers;
    UINT vk;
    const char* trigger;
  } cases[] = {
      {0, VK_F10, "F10"},
      {MOD_CONTROL | MOD_SHIFT, VK_F10, "CTRL+SHIFT+F10"},
      {MOD_ALT | MOD_SHIFT | MOD_CONTROL, VK_DELETE, "CTRL+SHIFT+ALT+Delete"},
      {MOD_ALT, 'A', "ALT+a"},  // a letter by its unshifted symbol
      {MOD_SHIFT, 'Z', "SHIFT+z"},
      {0, '7', "7"},
      {MOD_CONTROL, VK_NUMPAD0 + 5, "CTRL+KP_5"},
      {0, VK_F1, "F1"},
      {0, VK_F24, "F24"},
      {0, VK_PRIOR, "Page_Up"},
      {0, VK_NEXT, "Page_Down"},
      {MOD_CONTROL, VK_SPACE, "CTRL+space"},
      {MOD_SHIFT, VK_RETURN, "SHIFT+Return"},
      {0, VK_BACK, "BackSpace"},
      {0, VK_ESCAPE, "Escape"},
      {0, VK_MULTIPLY, "KP_Multiply"},
      {0, VK_SCROLL, "Scroll_Lock"},
      {0, VK_PAUSE, "Pause"},
      // No trigger: a modifier key alone, a code no key names, a modifier the notation lacks.
      {MOD_CONTROL, VK_SHIFT, ""},
      {0, VK_CONTROL, ""},
      {0, 0xE2, ""},
      {0, 0, ""},
      {0x0008, VK_F10, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::PortalShortcutTrigger(c.modifiers, c.vk), c.trigger)
        << c.modifiers << " " << c.vk;
  }
}

}  // namespace
