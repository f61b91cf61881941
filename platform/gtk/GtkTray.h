// The notification-area icon and pop-up menus on GTK: a StatusNotifierItem where the desktop runs
// a StatusNotifierWatcher, an XEmbed tray icon otherwise.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace platform::gtk {

class Tray {
 public:
  Tray();
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;
  bool Add(HWND hwnd, UINT id, UINT callbackMessage, std::span<const unsigned char> png,
           const std::string& tip, const std::vector<MenuItem>& menu);
  bool Remove(HWND hwnd, UINT id);

 private:
  struct Icon;
  std::vector<std::unique_ptr<Icon>> icons_;
};

// A pop-up menu at a screen point; the chosen item's WM_COMMAND is posted to `owner`. Returns at
// once; the menu goes away when it closes.
void ShowPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT at);

}  // namespace platform::gtk
