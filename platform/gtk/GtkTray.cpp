#include "platform/gtk/GtkTray.h"

#include <gtk/gtk.h>

#include "platform/Platform.h"

namespace platform::gtk {

// Not yet on screen: the notification-area icon comes with the launcher's tray work.
struct Tray::Icon {};

Tray::~Tray() = default;

bool Tray::Add(HWND, UINT, UINT, std::span<const unsigned char>, const std::string&,
               const std::vector<MenuItem>&) {
  return false;
}

bool Tray::Remove(HWND, UINT) {
  return false;
}

void ShowPopupMenu(HWND, const std::vector<MenuItem>&, POINT) {}

}  // namespace platform::gtk
