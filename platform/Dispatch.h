// How a backend reports to the system: every native event becomes a message delivered through
// these functions, on the user-interface thread.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>

#include "platform/Win.h"

namespace platform::dispatch {

// Dispatches the posted messages, then the due timers. Answers the number of milliseconds until
// the next timer is due, or nothing when no timer is armed.
std::optional<int64_t> RunPending();
// True when a posted message waits or a timer is due now.
bool HasPending();

// Keyboard and mouse input for a window: the filter chain, then the window. Answers true when a
// filter consumed the message or the input is blocked by a modal dialog.
bool Input(const MSG& msg);

// A press of the left button at a client point: asks the window for its hit code and either
// starts a move or resize, or delivers WM_LBUTTONDOWN / WM_LBUTTONDBLCLK.
void LeftButtonDown(HWND hwnd, POINT client, WPARAM keys, bool doubleClick);

// Draws the window with `cr` through WM_PAINT.
void Paint(HWND hwnd, cairo_t* cr);

// The window's frame now has this screen rectangle (the user or the window manager moved it).
void Geometry(HWND hwnd, const RECT& screenRect);
// The window was minimised, maximised or restored by the desktop.
void State(HWND hwnd, bool minimized, bool maximized);
// The desktop asks the window to close (its close button, Alt+F4 of the window manager): the
// window receives WM_SYSCOMMAND SC_CLOSE (IsCloseRequest of platform/Win.h).
void CloseRequest(HWND hwnd);

}  // namespace platform::dispatch
