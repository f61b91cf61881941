// Global hot keys (RegisterHotKey) at the Win32 boundary. Plain C++ (no <windows.h>).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace w32 {

// Owns a message-only window that the keys are registered for and WM_HOTKEY comes to. Used on
// the thread that made it, whose message loop delivers the presses.
class HotKeyWindow {
 public:
  // `onPress(id)` for each press of registered key `id` (a held key repeats).
  using PressHandler = std::function<void(int id)>;

  enum class Result {
    kRegistered,
    kTaken,   // another hot key holds the combination, in this program or another one
    kFailed,  // refused for another reason (no window, an id out of range)
  };

  explicit HotKeyWindow(PressHandler onPress);
  ~HotKeyWindow();  // unregisters its keys
  HotKeyWindow(const HotKeyWindow&) = delete;
  HotKeyWindow& operator=(const HotKeyWindow&) = delete;

  bool Valid() const { return window_ != 0; }
  intptr_t Handle() const { return window_; }

  // The highest id an application may register (the ones above belong to shared libraries).
  static constexpr int kMaxId = 0xBFFF;

  // Registers `vk` with `modifiers` (MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4, MOD_WIN 8) as `id`.
  Result Register(int id, uint32_t modifiers, uint32_t vk);
  bool Unregister(int id);

 private:
  friend struct HotKeyWindowProcedure;
  PressHandler onPress_;
  intptr_t window_ = 0;
  std::vector<int> ids_;  // registered now
};

}  // namespace w32
