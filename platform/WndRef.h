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
// What the platform does for the rule, and what follows from it:
//
//  - A window destroyed before its creation has answered (refused at WM_CREATE, destroyed by its
//    own WM_CREATE or OnInitDialog, or by anyone meanwhile) gets no PostNcDestroy: creation
//    answers false and the object is still the creator's. CDialog::Create and DoModal answer
//    false / -1 when OnInitDialog answers FALSE, and destroy the window themselves.
//  - A class whose destructor must still destroy a live window (a bug of its holder, or a
//    program's own end) uses DestroyWindowForDelete, which skips PostNcDestroy.
//  - The holder lets go before it ends the window: reset the ref, then send WM_CLOSE. The held
//    window's WM_DESTROY handler can then tell "my holder ends me" (the ref no longer names it)
//    from "I went on my own" (it does), and tell its holder only in the second case.
//  - A window created with an owner goes when its owner's window goes, before the owner's object
//    does; so an owned window may keep a plain pointer to its owner. A held window without an
//    owner (the game window is a desktop window of its own) does not: its holder ends it when its
//    own window goes.
//  - The desktop's close request reaches a window as WM_SYSCOMMAND SC_CLOSE (platform/Wnd.h); a
//    held window answers it as its own close button or command does.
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
