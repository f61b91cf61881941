/*
 * Registers global hot keys with the system through one shared native window and turns each press
 * into a WM_HOTKEY for the platform window that asked. The list keys_ ties the caller's (hwnd, id)
 * to the system's id: registering adds an entry, a press looks it up, unregistering removes it.
 */
#include "platform/win32/Win32HotKeys.h"

#include <algorithm>

#include "platform/Platform.h"
#include "platform/win32/api/HotKeys.h"

namespace platform::win32 {

HotKeys::HotKeys() = default;
HotKeys::~HotKeys() = default;

intptr_t HotKeys::NativeWindow() const {
  return window_ ? window_->Handle() : 0;
}

HotKeyResult HotKeys::RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk,
                                     const std::string&) {
  // Any other modifier bit, such as MOD_WIN, refuses the whole request instead of being dropped.
  if ((modifiers & ~(MOD_ALT | MOD_CONTROL | MOD_SHIFT)) != 0 || vk == 0) {
    return HotKeyResult::kRefused;
  }
  for (const Key& k : keys_) {
    if (k.hwnd == hwnd && k.id == id) return HotKeyResult::kRefused;
  }
  if (!window_) {
    window_ = std::make_unique<w32::HotKeyWindow>([this](int nativeId) { OnPress(nativeId); });
  }
  if (!window_->Valid()) return HotKeyResult::kRefused;
  // The keys of every platform window share the one native window, so each has an id of its
  // own with the system: the lowest one free.
  int nativeId = 1;
  // With ids 1 and 3 in use this stops at 2, so ids of removed keys are taken again.
  while (std::any_of(keys_.begin(), keys_.end(),
                     [&](const Key& k) { return k.nativeId == nativeId; })) {
    ++nativeId;
  }
  if (nativeId > w32::HotKeyWindow::kMaxId ||
      window_->Register(nativeId, modifiers, vk) != w32::HotKeyWindow::Result::kRegistered) {
    return HotKeyResult::kRefused;
  }
  // Recorded only after the system agreed, so an entry always has a registration behind it.
  keys_.push_back({hwnd, id, modifiers, vk, nativeId});
  return HotKeyResult::kRegistered;
}

bool HotKeys::UnregisterHotKey(HWND hwnd, int id) {
  auto it = std::find_if(keys_.begin(), keys_.end(),
                         [&](const Key& k) { return k.hwnd == hwnd && k.id == id; });
  if (it == keys_.end()) return false;
  // An entry exists only after a registration through window_, so the pointer is set here.
  window_->Unregister(it->nativeId);
  keys_.erase(it);
  return true;
}

std::string HotKeys::HotKeyTrigger(HWND, int) const {
  return "";
}

void HotKeys::OnPress(int nativeId) {
  for (const Key& k : keys_) {
    if (k.nativeId != nativeId) continue;
    // The modifiers go in the low word and the key in the high one: Ctrl (2) with A (0x41) gives
    // 0x00410002.
    platform::PostMessage(k.hwnd, WM_HOTKEY, static_cast<WPARAM>(k.id),
                          MAKELPARAM(static_cast<int>(k.modifiers), static_cast<int>(k.vk)));
    return;
  }
}

}  // namespace platform::win32
