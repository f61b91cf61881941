// The tray and hot keys as a program of their own, for the end-to-end test under Wine with a
// notification area on the X display (tests/windows/test_tray.sh): it shows one icon, a plain
// red square with the tip "mrvq tray probe", and registers Ctrl+Alt+J. Each line it writes
// (flushed at once) tells the test what happened:
//   ready <tray window> <icon shown 0|1> <hot key registered 0|1>
//   click <mouse message>       a button message of the icon (a right press opens the menu)
//   command <id>                the menu's choice; "command 0" when it closed without one
//   hotkey <id>
// The menu's last item ends the program, which takes its icon away first.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/api/HotKeys.h"
#include "platform/win32/api/Tray.h"
#include "platform/win32/api/WinApi.h"

namespace {

constexpr uint32_t kIconId = 5;
constexpr int kHotKeyId = 1224;
constexpr uint32_t kExit = 40007;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in "\n" alone, as the test reads them
  bool done = false;
  w32::TrayWindow* trayWindow = nullptr;
  w32::TrayWindow tray([&](uint32_t, uint32_t mouseMessage) {
    Say("click " + std::to_string(mouseMessage));
    if (mouseMessage != WM_RBUTTONDOWN) return;
    POINT at{};
    GetCursorPos(&at);
    const std::vector<std::pair<uint32_t, std::string>> items = {
        {40005, "隐藏/显示(F10)"}, {40006, "清除缓存"}, {40010, "设置"}, {kExit, "退出"}};
    const uint32_t chosen = trayWindow->TrackMenu(items, at.x, at.y);
    Say("command " + std::to_string(chosen));
    if (chosen == kExit) done = true;
  });
  trayWindow = &tray;
  w32::HotKeyWindow hotKeys([](int id) { Say("hotkey " + std::to_string(id)); });

  const int size = w32::TrayIconSize();
  w32::IconPixels red{size, size,
                      std::vector<uint32_t>(static_cast<size_t>(size) * size, 0xFFFF0000u)};
  const bool shown = tray.Add(kIconId, red, "mrvq tray probe");
  const bool registered = hotKeys.Register(kHotKeyId, MOD_CONTROL | MOD_ALT, 'J') ==
                          w32::HotKeyWindow::Result::kRegistered;
  Say("ready " + std::to_string(tray.Handle()) + " " + std::to_string(shown ? 1 : 0) + " " +
      std::to_string(registered ? 1 : 0));

  MSG msg;
  while (!done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  tray.Remove(kIconId);
  return 0;
}
