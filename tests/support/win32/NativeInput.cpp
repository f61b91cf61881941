/*
 * Drives real windows and the real shell from a test: keys are injected through the system,
 * messages are posted to a single window, and tray icons are asked about by window and id. Window
 * handles travel as integers and are cast back inside. Posted input takes effect once the
 * receiving thread pumps its queue, so a test that owns the window follows up with the pump here.
 */
#include "tests/support/win32/NativeInput.h"

#include <vector>

#include "platform/win32/api/WinApi.h"

#include <shellapi.h>

namespace wintest {

// Adds a real icon for a moment, since the window can be made even where no notification area
// exists; the icon goes before its window does.
bool HasNotificationArea() {
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return false;
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof(icon);
  icon.hWnd = window;
  icon.uID = 1;
  icon.uFlags = NIF_ICON;
  icon.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  const bool shown = Shell_NotifyIconW(NIM_ADD, &icon) != FALSE;
  if (shown) Shell_NotifyIconW(NIM_DELETE, &icon);
  DestroyWindow(window);
  return shown;
}

bool PumpNativeUntil(const std::function<bool()>& done, int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  while (!done()) {
    const ULONGLONG now = GetTickCount64();
    // Checked before the subtraction below, which is unsigned and would wrap past the deadline; a
    // timeout of 0 returns here without dispatching anything.
    if (now >= deadline) return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

bool TypeKey(uint32_t modifiers, uint32_t vk) {
  std::vector<WORD> held;
  if ((modifiers & MOD_CONTROL) != 0) held.push_back(VK_CONTROL);
  if ((modifiers & MOD_ALT) != 0) held.push_back(VK_MENU);
  if ((modifiers & MOD_SHIFT) != 0) held.push_back(VK_SHIFT);
  std::vector<INPUT> inputs;
  const auto key = [&](WORD code, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  // Releases mirror the presses: control plus shift gives control down, shift down, key down, key
  // up, shift up, control up, six events.
  for (WORD m : held) key(m, false);
  key(static_cast<WORD>(vk), false);
  key(static_cast<WORD>(vk), true);
  for (auto it = held.rbegin(); it != held.rend(); ++it) key(*it, true);
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

bool PostNative(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostMessageW(reinterpret_cast<HWND>(window), message, wParam, lParam) != FALSE;
}

bool SendTaskbarCreated(intptr_t window) {
  // Registering the same string yields the same number across processes, so this is the message
  // the shell itself uses.
  const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  if (message == 0) return false;
  SendMessageW(reinterpret_cast<HWND>(window), message, 0, 0);
  return true;
}

namespace {

NOTIFYICONDATAW IconData(intptr_t window, uint32_t id) {
  // Zeroed flags mark no field as valid, so NIM_MODIFY leaves the icon as it is.
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = reinterpret_cast<HWND>(window);
  data.uID = id;
  return data;
}

}  // namespace

bool ShellHasIcon(intptr_t window, uint32_t id) {
  NOTIFYICONDATAW data = IconData(window, id);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool ShellDeleteIcon(intptr_t window, uint32_t id) {
  NOTIFYICONDATAW data = IconData(window, id);
  return Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
}

intptr_t ShownMenu() {
  // "#32768" is the class of every pop-up menu's window; Windows keeps hidden ones besides.
  HWND menu = nullptr;
  while ((menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) != nullptr) {
    if (IsWindowVisible(menu)) return reinterpret_cast<intptr_t>(menu);
  }
  return 0;
}

bool PostKey(intptr_t window, uint32_t vk) {
  HWND target = reinterpret_cast<HWND>(window);
  // Bits 16 to 23 carry the scan code and the low bits a repeat count of 1; the release adds bits
  // 30 and 31 (was down, now going up). Return, scan code 0x1C, gives 0x001C0001 and then
  // 0xC01C0001.
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
  return PostMessageW(target, WM_KEYDOWN, vk, scan | 1) != FALSE &&
         PostMessageW(target, WM_KEYUP, vk, scan | 1 | (LPARAM{3} << 30)) != FALSE;
}

}  // namespace wintest
