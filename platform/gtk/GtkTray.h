// The notification-area icon and pop-up menus on GTK.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace platform::gtk {

class Tray {
 public:
  Tray() = default;
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;
  bool Add(HWND hwnd, UINT id, UINT callbackMessage, std::span<const unsigned char> png,
           const std::string& tip, const std::vector<MenuItem>& menu);
  bool Remove(HWND hwnd, UINT id);

 private:
  struct Icon;
  std::vector<Icon*> icons_;
};

// A pop-up menu at a screen point; the chosen item's WM_COMMAND is posted to `owner`.
void ShowPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT at);

}  // namespace platform::gtk
