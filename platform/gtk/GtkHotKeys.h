// Global hot keys on X11: passive key grabs on the root window, whose key presses become
// WM_HOTKEY messages for the window that registered them.
#pragma once

#include <gdk/gdk.h>

#include <vector>

#include "platform/Win.h"

namespace platform::gtk {

class HotKeys {
 public:
  HotKeys() = default;
  ~HotKeys();
  HotKeys(const HotKeys&) = delete;
  HotKeys& operator=(const HotKeys&) = delete;

  // Grabs `vk` with the MOD_* `modifiers` for the whole desktop. False when the key has no
  // keyboard key here, when (hwnd, id) or the same combination is registered already, or when
  // another client holds the grab; nothing stays grabbed then.
  bool Register(HWND hwnd, int id, UINT modifiers, UINT vk);
  bool Unregister(HWND hwnd, int id);

 private:
  struct Grab {
    HWND hwnd;
    int id;
    UINT modifiers;  // MOD_* as registered
    UINT vk;
    int keycode;     // the X key code
    unsigned state;  // the X modifier mask matching `modifiers`
  };

  static GdkFilterReturn FilterEvent(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  void UpdateFilter();

  std::vector<Grab> grabs_;
  bool filterInstalled_ = false;
};

}  // namespace platform::gtk
