// Global hot keys: passive key grabs on the X11 root window, and on a Wayland desktop shortcuts
// bound through the desktop portal besides. A key press of either becomes WM_HOTKEY for the
// window that registered the key.
//
// Under Wayland the program runs on XWayland, where an X11 grab sees keys only while one of the
// program's windows has the keyboard. The grab is still taken there (it is what works while the
// desktop's answer is awaited, and when the desktop has none), and the key is also bound as a
// global shortcut of the desktop's portal, which reports presses whatever has the keyboard. The
// desktop answers later (platform::RegisterHotKey explains the protocol the windows see). Once
// the desktop has bound it, the grab is let go: a desktop that also passed the key on to our
// focused window would otherwise toggle twice for one press. Should the portal leave the bus,
// the grab is taken again.
#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/Win.h"
#include "platform/gtk/GtkShortcutsPortal.h"

namespace platform::gtk {

class HotKeys {
 public:
  HotKeys() = default;
  ~HotKeys();
  HotKeys(const HotKeys&) = delete;
  HotKeys& operator=(const HotKeys&) = delete;

  // Grabs `vk` with the MOD_* `modifiers` for the whole desktop. Refused when (hwnd, id) or the
  // same combination is registered already, and, with no portal to ask, when the key has no
  // keyboard key here or another client holds the grab; nothing stays grabbed then. In a
  // Wayland session whose portal offers global shortcuts (or may: it is asked once, at the
  // first registration) the key is also bound there as shortcut "hotkey-<id>" described by
  // `description`, and the answer is kAsked, unless the portal holds that very key already.
  HotKeyResult Register(HWND hwnd, int id, UINT modifiers, UINT vk, const std::string& description);
  bool Unregister(HWND hwnd, int id);
  // The desktop's description of the trigger bound for (hwnd, id); "" when it gave none.
  std::string Trigger(HWND hwnd, int id) const;

 private:
  struct Key {
    HWND hwnd = kNoWindow;
    int id = 0;
    UINT modifiers = 0;  // MOD_* as registered
    UINT vk = 0;
    int keycode = 0;          // the X key code, 0 when no key makes it or another client holds it
    bool grabbed = false;     // the X11 grab is held (not while the desktop's shortcut serves)
    unsigned state = 0;       // the X modifier mask matching `modifiers`
    std::string shortcut;     // the portal's shortcut id, "" when not bound there
    std::string description;  // what it does, for the desktop
    std::string notation;     // the preferred trigger asked of the portal
    std::string trigger;      // the desktop's description of the trigger it bound
    uint64_t serial = 0;      // tells this registration's answer from an earlier one's
    bool asked = false;       // awaiting the portal's answer
  };

  static GdkFilterReturn FilterEvent(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  void UpdateFilter();
  // The portal when the session is a Wayland one and the portal is not known to be missing.
  ShortcutsPortal* Portal();
  std::vector<ShortcutsPortal::Shortcut> PortalShortcuts() const;
  void OnPortalAnswer(HWND hwnd, int id, uint64_t serial, ShortcutsPortal::Outcome outcome,
                      const ShortcutsPortal::Triggers& triggers);
  void OnPortalPress(const std::string& shortcut);
  void OnPortalChange(const ShortcutsPortal::Triggers& triggers);
  void OnPortalGone();
  void Release(const Key& key);

  std::vector<Key> keys_;
  bool filterInstalled_ = false;
  std::unique_ptr<ShortcutsPortal> portal_;
  uint64_t nextSerial_ = 1;
};

}  // namespace platform::gtk
