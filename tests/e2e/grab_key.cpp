// A tiny X client for the end-to-end tests of the boss key and the tray:
//
//   mrvq_grab_key hold KEYSYM [STATE] grabs the key (with the X modifier mask STATE, none by
//                                     default; 4 is Control) on the root window the way a
//                                     desktop's own shortcut does, prints "grabbed" and keeps the
//                                     grab until it is stopped
//   mrvq_grab_key try KEYSYM STATE    tries to grab the key with the X modifier mask STATE (16 is
//                                     NumLock, 2 CapsLock); prints "grabbed" or "refused", lets go
//                                     and ends with 0 or 1
//   mrvq_grab_key owner SELECTION     prints the id of the window owning the selection, 0x0 when
//                                     none does
//
// Ends with 2 on a usage error or when no display can be opened.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int gLastError = 0;

int RecordError(Display*, XErrorEvent* e) {
  gLastError = e->error_code;
  return 0;
}

// Grabs `keysym` with `state` on the root window; true when the server granted it.
bool Grab(Display* display, const char* keysym, unsigned state) {
  const KeySym sym = XStringToKeysym(keysym);
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
  if (code == 0) {
    std::fprintf(stderr, "no key for %s\n", keysym);
    std::exit(2);
  }
  gLastError = 0;
  XGrabKey(display, code, state, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  return gLastError == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s hold KEYSYM [STATE] | try KEYSYM STATE | owner SELECTION\n",
                 argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(&RecordError);
  const char* mode = argv[1];

  if (std::strcmp(mode, "owner") == 0) {
    const Atom selection = XInternAtom(display, argv[2], False);
    std::printf("0x%lx\n", static_cast<unsigned long>(XGetSelectionOwner(display, selection)));
    return 0;
  }
  if (std::strcmp(mode, "try") == 0 && argc == 4) {
    const bool granted = Grab(display, argv[2], static_cast<unsigned>(std::atoi(argv[3])));
    std::printf(granted ? "grabbed\n" : "refused\n");
    XCloseDisplay(display);  // closing the connection releases the grab
    return granted ? 0 : 1;
  }
  if (std::strcmp(mode, "hold") == 0) {
    const unsigned state = argc >= 4 ? static_cast<unsigned>(std::atoi(argv[3])) : 0;
    if (!Grab(display, argv[2], state)) {
      std::printf("refused\n");
      return 1;
    }
    std::printf("grabbed\n");
    std::fflush(stdout);
    for (;;) {
      XEvent event;
      XNextEvent(display, &event);  // the grabbed key's presses land here and are dropped
    }
  }
  std::fprintf(stderr, "unknown mode %s\n", mode);
  return 2;
}
