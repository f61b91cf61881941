// The notification-area icons (Shell_NotifyIconW) and pop-up menus at the Win32 boundary.
// Plain C++ (no <windows.h>): text is UTF-8, native handles are intptr_t.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace w32 {

// An icon's picture: `width` x `height` pixels, rows top to bottom, each pixel 0xAARRGGBB with
// straight (not premultiplied) alpha.
struct IconPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};

// What the shell posts to a TrayWindow for its icons (WM_APP + 1): wParam = the icon's id,
// lParam = the mouse message (the classic form of the notification; no NIM_SETVERSION).
inline constexpr uint32_t kTrayCallbackMessage = 0x8000 + 1;

// The size in pixels the notification area shows its icons at (the small icon size).
int TrayIconSize();

// Owns a hidden top-level window of its own, the one the shell posts the icons' clicks to and
// the pop-up menus hang from. Not a message-only window: those receive no broadcasts, and the
// shell announces a new taskbar (Explorer started again) only by broadcasting "TaskbarCreated",
// after which every icon is added again. Used on the thread that made it, whose message loop
// delivers the clicks.
class TrayWindow {
 public:
  // `onClick(id, mouseMessage)` for each mouse button message the shell reports for icon `id`
  // (WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, ...; the pointer's mere movement over it is not reported).
  using ClickHandler = std::function<void(uint32_t id, uint32_t mouseMessage)>;

  explicit TrayWindow(ClickHandler onClick);
  ~TrayWindow();  // removes its icons
  TrayWindow(const TrayWindow&) = delete;
  TrayWindow& operator=(const TrayWindow&) = delete;

  // False when the window could not be made; nothing else works then.
  bool Valid() const { return window_ != 0; }
  intptr_t Handle() const { return window_; }

  // Shows icon `id` with `pixels` (the system's application icon when empty) and the tooltip
  // `tip` (cut to what the shell keeps), replacing an icon of that id. Answers whether the shell
  // took it; the icon is kept either way and added again when the taskbar comes (back).
  bool Add(uint32_t id, const IconPixels& pixels, const std::string& tip);
  // Takes icon `id` away; false when there is none.
  bool Remove(uint32_t id);

  // Shows a pop-up menu of `items` (id, text; texts shown as they stand, "&" included) with its
  // top-left corner at screen point (x, y), and waits until it closes. Answers the chosen item's
  // id, 0 when none was chosen.
  uint32_t TrackMenu(const std::vector<std::pair<uint32_t, std::string>>& items, int x, int y);

 private:
  struct Icon {
    intptr_t handle = 0;  // the HICON; 0 for the system's application icon
    std::wstring tip;
  };
  friend struct TrayWindowProcedure;
  // The window's messages; true when handled (the answer is then 0).
  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  bool Notify(uint32_t action, uint32_t id, const Icon& icon) const;

  ClickHandler onClick_;
  intptr_t window_ = 0;
  std::map<uint32_t, Icon> icons_;
};

}  // namespace w32
