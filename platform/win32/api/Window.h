// Native windows, the thread's message loop and the desktop's services at the Win32 boundary.
// Plain C++ (no <windows.h>): windows are HWND values as intptr_t, messages cross as the three
// integers Windows gives them, text is UTF-8, coordinates are screen pixels.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace w32 {

struct Box {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// What a native window reports. Every message but painting goes to Message first; painting is
// done by the boundary, which hands Paint a cairo context over the damaged part.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  // Answers true with *result set when the message is handled, false for the system's default.
  virtual bool Message(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                       intptr_t* result) = 0;
  // Draws the window: `cr` is in client coordinates, clipped to the damage, which is already
  // black.
  virtual void Paint(cairo_t* cr) = 0;
  // The window now has this screen rectangle, or was minimised or maximised (by the program,
  // the player or the desktop).
  virtual void Placed(const Box& rect, bool minimised, bool maximised) = 0;
};

struct WindowSpec {
  std::string title;
  Box rect;                 // screen coordinates of the whole window
  intptr_t owner = 0;       // the native window above it, 0 for none
  bool toolWindow = false;  // no taskbar button
  bool maximizable = false;
  bool layered = false;
};

// A borderless top-level (owned) pop-up that draws all of itself; `handler` must outlive it.
// 0 when it cannot be made.
intptr_t CreateWindowFor(const WindowSpec& spec, WindowHandler* handler);
// Destroys it; its handler hears nothing more.
void DestroyWindowOf(intptr_t window);

// The system's default for a message (DefWindowProcW).
intptr_t DefaultMessage(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t SendTo(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

void SetTitle(intptr_t window, const std::string& title);
void SetPlace(intptr_t window, const Box& rect);
// ShowWindow with the command as given (SW_*); answers whether it was visible before.
bool ShowAs(intptr_t window, int showCommand);
bool IsVisible(intptr_t window);
bool IsMinimised(intptr_t window);
bool IsMaximised(intptr_t window);
Box WindowBox(intptr_t window);
// Marks the whole client area (or a part of it, client coordinates) for the next WM_PAINT.
void MarkForPaint(intptr_t window);
void MarkForPaint(intptr_t window, const Box& part);
void PaintNow(intptr_t window);
// Raises the window and gives it the keyboard focus.
void BringForward(intptr_t window);
// Sets or releases the mouse capture on the window.
void Capture(intptr_t window, bool on);
// Asks for WM_MOUSELEAVE once the pointer leaves the window.
void WatchMouseLeave(intptr_t window);
// The move or size loop of the system, as a press on the caption or the edge `hit` (HTLEFT to
// HTBOTTOMRIGHT) starts it.
void StartMoveLoop(intptr_t window);
void StartSizeLoop(intptr_t window, int hit);

// Puts a premultiplied ARGB32 image on a per-pixel-alpha (layered) window, which becomes one if
// it is not yet; the window takes the image's size and keeps its place. `dirty` (window
// coordinates) names what differs from the last image of the same size, empty for all of it.
bool PushImage(intptr_t window, const unsigned char* pixels, int width, int height, int stride,
               const std::vector<Box>& dirty);

// The window's icon from PNG bytes; false when they are no image.
bool SetIconPng(intptr_t window, const unsigned char* png, size_t size);

enum class CursorShape { kArrow, kHand, kSizeWE, kSizeNS, kSizeNWSE, kSizeNESW };
void ShowCursorShape(CursorShape shape);

// A tooltip over the whole client area, "" for none.
void SetTooltipText(intptr_t window, const std::string& text);

// The smallest size the player can resize the window to; 0 for the system's own.
void SetMinTrackSize(intptr_t window, int width, int height);

// The modifier keys (MOD_SHIFT 4, MOD_CONTROL 2, MOD_ALT 1) down now, as the keyboard's state
// of the message being handled has them.
uint32_t HeldModifiers();

// The thread's loop. A wake-up is a message to a message-only window of the thread, so every
// loop that pumps messages (the system's move and size loops, message boxes, menus) runs it.
class LoopHooks {
 public:
  virtual ~LoopHooks() = default;
  // Runs what is due; answers the milliseconds until the next timer, or -1 for none.
  virtual int64_t RunDue() = 0;
  // Sees each keyboard message the loop is about to dispatch (a browser control takes its own
  // keys from these); the message is dispatched afterwards all the same.
  virtual void BeforeKeyMessage(intptr_t /*window*/, uint32_t /*message*/, uintptr_t /*wParam*/,
                                intptr_t /*lParam*/) {}
};
// Makes the thread's waker (once); false when no window can be made.
bool StartLoop(LoopHooks* hooks);
void StopLoop();
// Any thread: makes the loop call RunDue soon.
void WakeLoop();
// Pumps messages until QuitThreadLoop; answers its code.
int RunThreadLoop();
void QuitThreadLoop(int code);
// Pumps messages until `done()` answers true (or the loop is quit; the quit stays pending).
void RunNestedLoop(bool (*done)(void*), void* context);
// Handles every message waiting now, without waiting.
void PumpWaiting();

// Monotonic milliseconds.
int64_t MonotonicMs();
void SleepMs(int64_t ms);

Box PrimaryScreen();
Box WorkArea();
int32_t CursorX();
int32_t CursorY();

// MessageBoxW owned by `owner` (0 for none): answers the button (IDOK...), 0 on failure.
int ShowMessageBox(intptr_t owner, const std::string& text, const std::string& caption,
                   uint32_t type);
// The same on a thread of its own: returns at once, the box goes when answered.
void ShowMessageBoxModeless(const std::string& text, const std::string& caption, uint32_t type);

// Opens an address with the shell's default handler.
bool OpenAddress(const std::string& url);
// Whether the system knows a connection to a network (IsNetworkAlive, or an interface up).
bool NetworkAlive();

}  // namespace w32
