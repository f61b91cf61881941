#include "platform/gtk/GtkHotKeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"
#include "platform/ShortcutNotation.h"
#include "platform/gtk/GtkKeys.h"

namespace platform::gtk {

namespace {

// The modifiers a hot key can carry; lock keys and mouse buttons are left out of a match.
constexpr unsigned kModifierMask = ShiftMask | ControlMask | Mod1Mask;

GdkDisplay* X11Display() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr && GDK_IS_X11_DISPLAY(display) ? display : nullptr;
}

unsigned XModifiers(UINT modifiers) {
  unsigned state = 0;
  if ((modifiers & MOD_SHIFT) != 0) state |= ShiftMask;
  if ((modifiers & MOD_CONTROL) != 0) state |= ControlMask;
  if ((modifiers & MOD_ALT) != 0) state |= Mod1Mask;
  return state;
}

// To X, NumLock and CapsLock are modifiers like Shift: a grab of F10 alone misses F10 pressed
// while either lock is on. Each hot key is therefore grabbed in all four lock states.
std::array<unsigned, 4> LockVariants(Display* xdisplay, unsigned state) {
  unsigned numLock = XkbKeysymToModifiers(xdisplay, XK_Num_Lock);
  if (numLock == 0) numLock = Mod2Mask;  // where it sits on every common keyboard map
  return {state, state | numLock, state | LockMask, state | numLock | LockMask};
}

void Ungrab(GdkDisplay* display, int keycode, unsigned state) {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const Window root = DefaultRootWindow(xdisplay);
  gdk_x11_display_error_trap_push(display);
  for (unsigned s : LockVariants(xdisplay, state)) XUngrabKey(xdisplay, keycode, s, root);
  gdk_x11_display_error_trap_pop_ignored(display);
}

// A Wayland session: the desktop, not the X server, owns the keyboard, and a grab on XWayland
// sees keys only while one of the program's windows has it.
bool WaylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return (display != nullptr && *display != '\0') ||
         (type != nullptr && std::strcmp(type, "wayland") == 0);
}

// Takes the grab in all four lock states; false (and nothing grabbed) when another client
// holds the combination.
bool Grab(GdkDisplay* display, int keycode, unsigned state) {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const Window root = DefaultRootWindow(xdisplay);
  // A combination another client grabbed already fails with BadAccess; the trap turns that
  // into an answer instead of GDK's fatal error handler.
  gdk_x11_display_error_trap_push(display);
  for (unsigned s : LockVariants(xdisplay, state)) {
    XGrabKey(xdisplay, keycode, s, root, False, GrabModeAsync, GrabModeAsync);
  }
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    // Some of the four may have succeeded; release them so a refusal leaves nothing behind.
    Ungrab(display, keycode, state);
    return false;
  }
  return true;
}

}  // namespace

HotKeys::~HotKeys() {
  portal_.reset();  // closes the portal's session
  for (const Key& k : keys_) Release(k);
  keys_.clear();
  UpdateFilter();
}

void HotKeys::Release(const Key& key) {
  GdkDisplay* display = X11Display();
  if (display != nullptr && key.grabbed) Ungrab(display, key.keycode, key.state);
}

ShortcutsPortal* HotKeys::Portal() {
  if (!WaylandSession()) return nullptr;
  if (!portal_) {
    portal_ = std::make_unique<ShortcutsPortal>(
        [this](const std::string& shortcut) { OnPortalPress(shortcut); },
        [this](const ShortcutsPortal::Triggers& triggers) { OnPortalChange(triggers); },
        [this] { OnPortalGone(); });
  }
  return portal_->Gone() ? nullptr : portal_.get();
}

HotKeyResult HotKeys::Register(HWND hwnd, int id, UINT modifiers, UINT vk,
                               const std::string& description) {
  if ((modifiers & ~(MOD_ALT | MOD_CONTROL | MOD_SHIFT)) != 0) return HotKeyResult::kRefused;
  for (const Key& k : keys_) {
    if (k.hwnd == hwnd && k.id == id) return HotKeyResult::kRefused;
  }
  Key key{};
  key.hwnd = hwnd;
  key.id = id;
  key.modifiers = modifiers;
  key.vk = vk;
  key.state = XModifiers(modifiers);
  key.description = description;
  GdkDisplay* display = X11Display();
  const unsigned keysym = GdkKeyFromVirtualKey(vk);
  if (display != nullptr && keysym != 0) {
    key.keycode = XKeysymToKeycode(GDK_DISPLAY_XDISPLAY(display), keysym);  // 0: no such key
  }
  for (const Key& k : keys_) {
    if (key.keycode != 0 && k.keycode == key.keycode && k.state == key.state) {
      return HotKeyResult::kRefused;
    }
  }
  if (key.keycode != 0 && !Grab(display, key.keycode, key.state)) key.keycode = 0;
  key.grabbed = key.keycode != 0;

  ShortcutsPortal* portal = Portal();
  key.notation = PortalShortcutTrigger(modifiers, vk);
  if (portal == nullptr || key.notation.empty()) {
    if (key.keycode == 0) return HotKeyResult::kRefused;
    keys_.push_back(std::move(key));
    UpdateFilter();
    return HotKeyResult::kRegistered;
  }
  key.shortcut = "hotkey-" + std::to_string(id);
  // The key the session holds already (the dialog's refused choice gives the old key back):
  // binding it again would only ask the player once more.
  if (std::optional<std::string> held = portal->Holding(key.shortcut, key.notation)) {
    key.trigger = *held;
    keys_.push_back(std::move(key));
    UpdateFilter();
    return HotKeyResult::kRegistered;
  }
  key.asked = true;
  key.serial = nextSerial_++;
  const uint64_t serial = key.serial;
  keys_.push_back(std::move(key));
  UpdateFilter();
  portal->Bind(PortalShortcuts(),
               [this, hwnd, id, serial](ShortcutsPortal::Outcome outcome,
                                        const ShortcutsPortal::Triggers& triggers) {
                 OnPortalAnswer(hwnd, id, serial, outcome, triggers);
               });
  return HotKeyResult::kAsked;
}

std::vector<ShortcutsPortal::Shortcut> HotKeys::PortalShortcuts() const {
  std::vector<ShortcutsPortal::Shortcut> shortcuts;
  for (const Key& k : keys_) {
    if (!k.shortcut.empty()) shortcuts.push_back({k.shortcut, k.description, k.notation});
  }
  return shortcuts;
}

void HotKeys::OnPortalAnswer(HWND hwnd, int id, uint64_t serial, ShortcutsPortal::Outcome outcome,
                             const ShortcutsPortal::Triggers& triggers) {
  auto it = std::find_if(keys_.begin(), keys_.end(), [&](const Key& k) {
    return k.hwnd == hwnd && k.id == id && k.serial == serial;
  });
  if (it == keys_.end()) return;  // unregistered meanwhile
  const auto answer = [&](bool bound) {
    platform::PostMessage(hwnd, kMsgHotKeyAnswer, static_cast<WPARAM>(id), bound ? 1 : 0);
  };
  switch (outcome) {
    case ShortcutsPortal::Outcome::kBound: {
      // Also a late answer, after the deadline made the X11 grab the answer.
      auto t = triggers.find(it->shortcut);
      if (t != triggers.end()) it->trigger = t->second;
      it->asked = false;
      // The desktop watches the key now; the grab would only make a second press of it.
      Release(*it);
      it->grabbed = false;
      UpdateFilter();
      answer(true);
      break;
    }
    case ShortcutsPortal::Outcome::kRefused:
      // The player refused the key (or cancelled the desktop's question): nothing stays.
      Release(*it);
      keys_.erase(it);
      UpdateFilter();
      answer(false);
      break;
    case ShortcutsPortal::Outcome::kNoPortal:
      // No portal after all, or no answer in time: the X11 grab is the answer.
      it->asked = false;
      if (it->keycode != 0) {
        answer(true);
      } else {
        keys_.erase(it);
        UpdateFilter();
        answer(false);
      }
      break;
  }
}

void HotKeys::OnPortalPress(const std::string& shortcut) {
  for (const Key& k : keys_) {
    if (k.shortcut != shortcut) continue;
    platform::PostMessage(k.hwnd, WM_HOTKEY, static_cast<WPARAM>(k.id),
                          MAKELPARAM(static_cast<int>(k.modifiers), static_cast<int>(k.vk)));
  }
}

void HotKeys::OnPortalChange(const ShortcutsPortal::Triggers& triggers) {
  for (Key& k : keys_) {
    auto t = triggers.find(k.shortcut);
    if (k.shortcut.empty() || k.asked || t == triggers.end() || t->second == k.trigger) continue;
    k.trigger = t->second;
    platform::PostMessage(k.hwnd, kMsgHotKeyAnswer, static_cast<WPARAM>(k.id), 1);
  }
}

void HotKeys::OnPortalGone() {
  // The desktop's shortcuts went with the portal: the keys it served are grabbed again, as they
  // were before it bound them.
  GdkDisplay* display = X11Display();
  for (Key& k : keys_) {
    if (display == nullptr || k.grabbed || k.keycode == 0) continue;
    k.grabbed = Grab(display, k.keycode, k.state);
  }
  UpdateFilter();
}

bool HotKeys::Unregister(HWND hwnd, int id) {
  auto it = std::find_if(keys_.begin(), keys_.end(),
                         [&](const Key& k) { return k.hwnd == hwnd && k.id == id; });
  if (it == keys_.end()) return false;
  // The portal's session keeps the shortcut (the portal has no unbinding); its presses find no
  // registration and are dropped.
  Release(*it);
  keys_.erase(it);
  UpdateFilter();
  return true;
}

std::string HotKeys::Trigger(HWND hwnd, int id) const {
  for (const Key& k : keys_) {
    if (k.hwnd == hwnd && k.id == id) return k.trigger;
  }
  return "";
}

// The filter lives on the root window only while a key is grabbed.
void HotKeys::UpdateFilter() {
  const bool wanted =
      std::any_of(keys_.begin(), keys_.end(), [](const Key& k) { return k.grabbed; });
  if (wanted == filterInstalled_ || X11Display() == nullptr) return;
  GdkWindow* root = gdk_get_default_root_window();
  if (wanted) {
    gdk_window_add_filter(root, &HotKeys::FilterEvent, this);
  } else {
    gdk_window_remove_filter(root, &HotKeys::FilterEvent, this);
  }
  filterInstalled_ = wanted;
}

GdkFilterReturn HotKeys::FilterEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  const auto* self = static_cast<const HotKeys*>(data);
  const auto* e = static_cast<const XEvent*>(xevent);
  if (e->type != KeyPress && e->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const int keycode = static_cast<int>(e->xkey.keycode);
  const unsigned state = e->xkey.state & kModifierMask;
  for (const Key& g : self->keys_) {
    if (!g.grabbed || g.keycode != keycode || g.state != state) continue;
    // A held key repeats, as registered hot keys do elsewhere; only presses are reported.
    if (e->type == KeyPress) {
      platform::PostMessage(g.hwnd, WM_HOTKEY, static_cast<WPARAM>(g.id),
                            MAKELPARAM(static_cast<int>(g.modifiers), static_cast<int>(g.vk)));
    }
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace platform::gtk
