// The headless backend's notification-area icon and pop-up menus: recorded, and answered from
// the test's script.
#include "platform/Platform.h"
#include "platform/headless/HeadlessBackend.h"

namespace platform::headless {

bool HeadlessBackend::AddTrayIcon(HWND hwnd, UINT id, UINT callbackMessage,
                                  std::span<const unsigned char> png, const std::string& tip,
                                  const std::vector<MenuItem>& menu) {
  // Adding the same window and id again replaces the old entry, which moves to the end of the
  // list.
  std::erase_if(trayIcons, [&](const TrayRecord& t) { return t.hwnd == hwnd && t.id == id; });
  trayIcons.push_back({hwnd, id, callbackMessage, tip, !png.empty(), menu});
  return true;
}

bool HeadlessBackend::RemoveTrayIcon(HWND hwnd, UINT id) {
  return std::erase_if(trayIcons,
                       [&](const TrayRecord& t) { return t.hwnd == hwnd && t.id == id; }) > 0;
}

void HeadlessBackend::TrackPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT at) {
  menus.push_back({owner, items, at});
  if (menuChoice) {
    // Posted, so the command arrives only after this call has returned. The choice serves one
    // menu; with none set, the menu closes without a command.
    platform::PostMessage(owner, WM_COMMAND, *menuChoice, 0);
    menuChoice.reset();
  }
}

bool HeadlessBackend::ClickTray(UINT mouseMessage) {
  if (trayIcons.empty()) return false;
  // The icon at the front of the list takes the click. The copy stays valid whatever happens to
  // trayIcons, and the id and mouse message travel as WPARAM and LPARAM.
  const TrayRecord t = trayIcons.front();
  platform::PostMessage(t.hwnd, t.callbackMessage, t.id, static_cast<LPARAM>(mouseMessage));
  RunPending();
  return true;
}

}  // namespace platform::headless
