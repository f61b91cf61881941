// Global hot keys on Windows: RegisterHotKey for a message-only native window of their own
// (platform/win32/api/HotKeys.h), whose WM_HOTKEY is posted on to the window that registered
// the key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace w32 {
class HotKeyWindow;
}

namespace platform::win32 {

// Used from the user-interface thread; the native window is made at the first registration.
class HotKeys {
 public:
  HotKeys();
  ~HotKeys();
  HotKeys(const HotKeys&) = delete;
  HotKeys& operator=(const HotKeys&) = delete;

  // Registers `vk` with the MOD_* `modifiers` for the whole desktop; a press reaches `hwnd` as
  // WM_HOTKEY with wParam = `id` and lParam = MAKELPARAM(modifiers, vk). The system answers at
  // once, so the answer is never kAsked. Refused when (hwnd, id) is registered already, when
  // another hot key (of this program or another) holds the combination, and for modifiers
  // other than Alt, Ctrl and Shift; nothing stays registered then. `description` has no use
  // here: Windows shows no list of programs' hot keys.
  HotKeyResult RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk,
                              const std::string& description);
  bool UnregisterHotKey(HWND hwnd, int id);
  // Windows binds the very key asked for and names none: always "".
  std::string HotKeyTrigger(HWND hwnd, int id) const;

  // The native window the keys are registered for (0 before the first registration).
  intptr_t NativeWindow() const;

 private:
  struct Key {
    HWND hwnd = kNoWindow;
    int id = 0;
    UINT modifiers = 0;
    UINT vk = 0;
    int nativeId = 0;  // the key's id with the system
  };
  void OnPress(int nativeId);

  std::unique_ptr<w32::HotKeyWindow> window_;
  std::vector<Key> keys_;
};

}  // namespace platform::win32
