/*
 * Turns system-wide key combinations into calls of a handler, through a message-only window. The
 * constructor passes its own pointer to CreateWindowExW, the window procedure keeps it in the
 * window's user data at WM_NCCREATE, and a later WM_HOTKEY finds the object through it. Windows
 * ties both window and hot keys to the creating thread, so registering, unregistering and
 * destruction belong there.
 */
#include "platform/win32/api/HotKeys.h"

#include "platform/win32/api/WinApi.h"

namespace w32 {

namespace {

constexpr const wchar_t* kClassName = L"mrvq.HotKeyWindow";

HINSTANCE Module() {
  return GetModuleHandleW(nullptr);
}

}  // namespace

struct HotKeyWindowProcedure {
  static LRESULT CALLBACK Run(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<HotKeyWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // window_ is still 0 while CreateWindowExW runs, so a message that arrives before the
    // constructor has stored it goes to DefWindowProcW.
    if (message == WM_HOTKEY && self != nullptr &&
        self->window_ == reinterpret_cast<intptr_t>(window)) {
      // Ids below 0 are the system's own (IDHOT_SNAPDESKTOP, IDHOT_SNAPWINDOW).
      const int id = static_cast<int>(wParam);
      if (id >= 0 && self->onPress_) self->onPress_(id);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

HotKeyWindow::HotKeyWindow(PressHandler onPress) : onPress_(std::move(onPress)) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &HotKeyWindowProcedure::Run;
  windowClass.hInstance = Module();
  windowClass.lpszClassName = kClassName;
  // The class outlives the window, so a later object finds it registered already and carries on
  // with it.
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
  HWND window =
      CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Module(), this);
  window_ = reinterpret_cast<intptr_t>(window);
}

HotKeyWindow::~HotKeyWindow() {
  if (window_ == 0) return;
  for (int id : ids_) UnregisterHotKey(reinterpret_cast<HWND>(window_), id);
  DestroyWindow(reinterpret_cast<HWND>(window_));
}

HotKeyWindow::Result HotKeyWindow::Register(int id, uint32_t modifiers, uint32_t vk) {
  if (window_ == 0 || id < 0 || id > kMaxId) return Result::kFailed;
  if (RegisterHotKey(reinterpret_cast<HWND>(window_), id, modifiers, vk)) {
    ids_.push_back(id);
    return Result::kRegistered;
  }
  return GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED ? Result::kTaken : Result::kFailed;
}

bool HotKeyWindow::Unregister(int id) {
  // The id is dropped whether or not the system call succeeds, so the destructor does not try it
  // again.
  std::erase(ids_, id);
  return window_ != 0 && UnregisterHotKey(reinterpret_cast<HWND>(window_), id) != FALSE;
}

}  // namespace w32
