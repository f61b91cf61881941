// How one window holds another.
//
// A window that another window holds (the launcher's access dialog and game window, the game
// window's payment, activation and chat panels, any dialog opened from a window) can be destroyed
// from outside its holder: by the desktop's close, by a browser view that could not be made, by
// its owner going first. So the rule for every held window is:
//
//  1. The holder creates the object with `new` and then its window. When the window could not be
//     made (creation answers false) the holder deletes the object; a window never deletes itself
//     while it is being created.
//  2. Once its window exists, the object belongs to its window: it deletes itself in
//     PostNcDestroy, whatever destroyed the window. Nobody else deletes it.
//  3. The holder keeps a WndRef, never a bare pointer, and looks the window up at each use: a ref
//     whose window is gone answers nullptr. The holder ends the window with WM_CLOSE or
//     DestroyWindow, never with delete.
//  4. A modal dialog lives on its caller's stack for the length of DoModal; DoModal returns when
//     the dialog's window is gone, whoever destroyed it. Code that runs on after DoModal in a
//     window that may itself have gone meanwhile checks a WndRef to itself first.
//
// Handles are never reused within a process, so a ref to a window that is gone stays empty for
// ever and can never reach another window that came later.
#pragma once

#include "platform/Wnd.h"

template <class T>
class WndRef {
 public:
  WndRef() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): holding a window reads like assigning it.
  WndRef(T* wnd) : hwnd_(wnd != nullptr ? wnd->GetSafeHwnd() : kNoWindow) {}

  // The window's object while its window exists, else nullptr.
  T* get() const {
    // Only ever built from a T, and handles are never reused: the object under the handle is
    // that T.
    return static_cast<T*>(CWnd::FromHandle(hwnd_));
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* wnd) const { return get() == wnd; }

  HWND handle() const { return hwnd_; }
  void reset() { hwnd_ = kNoWindow; }

 private:
  HWND hwnd_ = kNoWindow;
};
