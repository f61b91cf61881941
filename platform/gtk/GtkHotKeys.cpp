#include "platform/gtk/GtkHotKeys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <array>

#include "platform/Platform.h"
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

}  // namespace

HotKeys::~HotKeys() {
  if (GdkDisplay* display = X11Display()) {
    for (const Grab& g : grabs_) Ungrab(display, g.keycode, g.state);
  }
  grabs_.clear();
  UpdateFilter();
}

bool HotKeys::Register(HWND hwnd, int id, UINT modifiers, UINT vk) {
  if ((modifiers & ~(MOD_ALT | MOD_CONTROL | MOD_SHIFT)) != 0) return false;
  GdkDisplay* display = X11Display();
  const unsigned keysym = GdkKeyFromVirtualKey(vk);
  if (display == nullptr || keysym == 0) return false;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const int keycode = XKeysymToKeycode(xdisplay, keysym);
  if (keycode == 0) return false;  // no key on this keyboard makes it
  const unsigned state = XModifiers(modifiers);
  for (const Grab& g : grabs_) {
    if ((g.hwnd == hwnd && g.id == id) || (g.keycode == keycode && g.state == state)) return false;
  }

  // A combination another client grabbed already fails with BadAccess; the trap turns that
  // into an answer instead of GDK's fatal error handler.
  const Window root = DefaultRootWindow(xdisplay);
  gdk_x11_display_error_trap_push(display);
  for (unsigned s : LockVariants(xdisplay, state)) {
    XGrabKey(xdisplay, keycode, s, root, False, GrabModeAsync, GrabModeAsync);
  }
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    // Some of the four may have succeeded; release them so a refusal leaves nothing behind.
    Ungrab(display, keycode, state);
    return false;
  }
  grabs_.push_back({hwnd, id, modifiers, vk, keycode, state});
  UpdateFilter();
  return true;
}

bool HotKeys::Unregister(HWND hwnd, int id) {
  auto it = std::find_if(grabs_.begin(), grabs_.end(),
                         [&](const Grab& g) { return g.hwnd == hwnd && g.id == id; });
  if (it == grabs_.end()) return false;
  if (GdkDisplay* display = X11Display()) Ungrab(display, it->keycode, it->state);
  grabs_.erase(it);
  UpdateFilter();
  return true;
}

// The filter lives on the root window only while a key is grabbed.
void HotKeys::UpdateFilter() {
  const bool wanted = !grabs_.empty();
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
  for (const Grab& g : self->grabs_) {
    if (g.keycode != keycode || g.state != state) continue;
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
