// The notification-area icon and pop-up menus on Windows: Shell_NotifyIconW and TrackPopupMenu,
// through a hidden native window of the tray's own (platform/win32/api/Tray.h) whose clicks
// are posted on to the platform windows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace w32 {
class TrayWindow;
struct IconPixels;
}  // namespace w32

namespace platform::win32 {

// Used from the user-interface thread; the native window is made at the first call.
class Tray {
 public:
  Tray();
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Clicks on the icon reach `hwnd` as `callbackMessage` with wParam = `id` and lParam = the
  // mouse message. The shell shows no menu of its own, so `menu` is not used: the owner shows
  // one with TrackPopupMenu. Answers whether the shell took the icon; the icon is kept even
  // when it did not, and shown when the taskbar comes.
  bool AddTrayIcon(HWND hwnd, UINT id, UINT callbackMessage, std::span<const unsigned char> png,
                   const std::string& tip, const std::vector<MenuItem>& menu);
  bool RemoveTrayIcon(HWND hwnd, UINT id);
  // Shows the menu at a screen point and returns when it closes; the chosen item's WM_COMMAND
  // is posted to `owner`.
  void TrackPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT at);

  // The native window the shell reports to (0 before the first call or when none could be
  // made).
  intptr_t NativeWindow() const;

 private:
  struct Icon {
    HWND hwnd = kNoWindow;
    UINT id = 0;
    UINT callbackMessage = 0;
    uint32_t nativeId = 0;  // the icon's id with the shell
  };
  w32::TrayWindow* Window();
  void OnClick(uint32_t nativeId, uint32_t mouseMessage);

  std::unique_ptr<w32::TrayWindow> window_;
  std::vector<Icon> icons_;
  uint32_t nextNativeId_ = 1;
};

// The PNG image scaled to fit `size` x `size` pixels, centred, as an icon's straight-alpha
// pixels; empty (the system's application icon is shown then) when the bytes are no PNG image.
w32::IconPixels TrayIconPixels(std::span<const unsigned char> png, int size);

}  // namespace platform::win32
