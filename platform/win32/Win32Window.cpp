/*
 * Ties a platform window to a native one and carries traffic both ways. Calls from the platform go
 * to the w32 wrappers with the native handle; native events come in through Message, Paint and
 * Placed and go on to dispatch under the platform handle. A table from platform handle to object,
 * filled by the constructor and cleared by the destructor, lets NativeHandle find owners and
 * parents. Handlers run by dispatch may destroy the window, so code after such a call must not
 * rely on the object.
 */
#include "platform/win32/Win32Window.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/Core.h"
#include "platform/Dispatch.h"
#include "platform/Platform.h"

namespace platform::win32 {
namespace {

// The native windows by platform handle (user-interface thread only): owners and the browser's
// parents are looked up here.
std::unordered_map<HWND, Win32Window*>& Windows() {
  static std::unordered_map<HWND, Win32Window*> windows;
  return windows;
}

w32::Box ToBox(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

w32::CursorShape ShapeOf(Cursor cursor) {
  switch (cursor) {
    case Cursor::kHand:
      return w32::CursorShape::kHand;
    case Cursor::kSizeWE:
      return w32::CursorShape::kSizeWE;
    case Cursor::kSizeNS:
      return w32::CursorShape::kSizeNS;
    case Cursor::kSizeNWSE:
      return w32::CursorShape::kSizeNWSE;
    case Cursor::kSizeNESW:
      return w32::CursorShape::kSizeNESW;
    case Cursor::kArrow:
    default:
      return w32::CursorShape::kArrow;
  }
}

// The coordinates are signed 16-bit halves; points left of or above the primary screen are
// negative, which a plain LOWORD would lose.
POINT PointOf(intptr_t lParam) {
  return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

}  // namespace

// Also 0 for a window still being created whose first native message has not come yet.
intptr_t NativeHandle(HWND hwnd) {
  auto it = Windows().find(hwnd);
  return it == Windows().end() ? 0 : it->second->native();
}

Win32Window::Win32Window(HWND hwnd, const WindowParams& params)
    : hwnd_(hwnd), style_(params.style) {
  w32::WindowSpec spec;
  spec.title = params.title;
  spec.rect = ToBox(params.rect);
  spec.owner = NativeHandle(params.owner);
  spec.toolWindow = (params.exStyle & WS_EX_TOOLWINDOW) != 0;
  spec.maximizable = (params.style & WS_MAXIMIZEBOX) != 0;
  spec.layered = (params.exStyle & WS_EX_LAYERED) != 0;
  // Entered before the native window is made, because messages already arrive during creation and
  // their handlers may look this window up.
  Windows()[hwnd_] = this;
  native_ = w32::CreateWindowFor(spec, this);
}

Win32Window::~Win32Window() {
  // Taken out of the table first, so a lookup during the native destruction gives 0 and not a
  // window on its way out.
  Windows().erase(hwnd_);
  w32::DestroyWindowOf(native_);
}

void Win32Window::SetTitle(std::string_view title) {
  w32::SetTitle(native_, std::string(title));
}

void Win32Window::SetGeometry(const RECT& r) {
  w32::SetPlace(native_, ToBox(r));
}

void Win32Window::Show(int showCommand) {
  w32::ShowAs(native_, showCommand);
}

void Win32Window::Invalidate() {
  w32::MarkForPaint(native_);
}

void Win32Window::InvalidateRect(const RECT& r) {
  w32::MarkForPaint(native_, ToBox(r));
}

void Win32Window::UpdateNow() {
  w32::PaintNow(native_);
}

void Win32Window::Push(cairo_surface_t* image, std::span<const RECT> parts) {
  // The pixels are handed over as raw memory, so only an image surface in the 32-bit alpha format
  // will do; anything else is ignored.
  if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) {
    return;
  }
  // Finishes cairo's pending drawing before the memory is read directly.
  cairo_surface_flush(image);
  // PushLayered gives no parts and reaches PushImage with an empty list. A list that is empty only
  // because each part was empty must not look the same, hence the return below.
  std::vector<w32::Box> dirty;
  for (const RECT& r : parts) {
    if (!r.IsEmpty()) dirty.push_back(ToBox(r));
  }
  // Parts given, none of them holding anything: nothing differs.
  if (!parts.empty() && dirty.empty()) return;
  w32::PushImage(native_, cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
                 cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image),
                 dirty);
}

void Win32Window::PushLayered(cairo_surface_t* image) {
  Push(image, {});
}

void Win32Window::PushLayeredParts(cairo_surface_t* image, std::span<const RECT> parts) {
  Push(image, parts);
}

void Win32Window::SetIcon(std::span<const unsigned char> png) {
  w32::SetIconPng(native_, png.data(), png.size());
}

void Win32Window::SetCursor(Cursor cursor) {
  // Kept because the system asks again with WM_SETCURSOR, which Message answers from this field.
  cursor_ = cursor;
  w32::ShowCursorShape(ShapeOf(cursor));
}

void Win32Window::BeginMoveDrag() {
  w32::StartMoveLoop(native_);
}

void Win32Window::BeginResizeDrag(int hitCode) {
  w32::StartSizeLoop(native_, hitCode);
}

void Win32Window::SetCapture(bool on) {
  w32::Capture(native_, on);
}

void Win32Window::Activate() {
  // Bringing a window forward never shows it.
  if (w32::IsVisible(native_)) w32::BringForward(native_);
}

void Win32Window::SetTooltip(std::string_view text) {
  w32::SetTooltipText(native_, std::string(text));
}

void Win32Window::SetMinSize(SIZE size) {
  w32::SetMinTrackSize(native_, size.cx, size.cy);
}

// Edges count only for a resizable window that is not maximised and may take input; the platform
// window is then asked itself.
intptr_t Win32Window::HitTest(intptr_t lParam) {
  if ((style_ & WS_THICKFRAME) == 0 || w32::IsMaximised(native_) ||
      !platform::core::InputAllowed(hwnd_)) {
    return HTCLIENT;
  }
  const LRESULT hit = platform::SendMessage(hwnd_, WM_NCHITTEST, 0, static_cast<LPARAM>(lParam));
  // The eight sizing codes lie in one run from HTLEFT (10) to HTBOTTOMRIGHT (17). Any other
  // answer, such as HTCAPTION (2), becomes the client area.
  return hit >= HTLEFT && hit <= HTBOTTOMRIGHT ? hit : HTCLIENT;
}

// True means that the message is answered with *result; false leaves it to the system.
bool Win32Window::Message(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                          intptr_t* result) {
  // Messages during creation come before the handle is known.
  if (native_ == 0) native_ = window;
  // Copied because a handler may destroy this object; after a dispatch call below, only locals and
  // `result` are used.
  const HWND self = hwnd_;
  switch (message) {
    case WM_NCHITTEST: {
      // Outside the window's rectangle (a capture) the system answers for itself.
      const w32::Box box = w32::WindowBox(native_);
      // The right and bottom edges lie outside: a box from 0 to 100 holds x = 99 but not x = 100.
      const POINT p = PointOf(lParam);
      if (p.x < box.left || p.x >= box.right || p.y < box.top || p.y >= box.bottom) return false;
      *result = HitTest(lParam);
      return true;
    }
    case WM_SETCURSOR:
      // Over the client area the window's own shape; over an edge the system's sizing arrows.
      if ((static_cast<uintptr_t>(lParam) & 0xFFFF) != HTCLIENT) return false;
      w32::ShowCursorShape(ShapeOf(cursor_));
      *result = TRUE;
      return true;
    case WM_MOUSEMOVE:
      if (!watchingLeave_) {
        // The watch is requested once per visit: WM_MOUSELEAVE clears the flag, and the next move
        // asks again.
        watchingLeave_ = true;
        w32::WatchMouseLeave(native_);
      }
      dispatch::Input({self, WM_MOUSEMOVE, wParam, lParam});
      *result = 0;
      return true;
    case WM_MOUSELEAVE:
      watchingLeave_ = false;
      dispatch::Input({self, WM_MOUSELEAVE, 0, 0});
      *result = 0;
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Only Shift and Ctrl are passed on from the key state; a double click arrives as a press
      // with the last argument true.
      dispatch::LeftButtonDown(self, PointOf(lParam), wParam & (MK_SHIFT | MK_CONTROL),
                               message == WM_LBUTTONDBLCLK);
      *result = 0;
      return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      dispatch::Input({self, message, wParam, lParam});
      *result = 0;
      return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // Set before the key is dispatched, so that its handler sees the modifiers held now.
      dispatch::SetKeyModifiers(w32::HeldModifiers());
      // What the window leaves goes on to the system (Alt+F4 asks to close through SC_CLOSE).
      if (!dispatch::Input({self, message, wParam, lParam})) return false;
      *result = 0;
      return true;
    // The system uses the low four bits of wParam itself, so they are masked off before comparing:
    // 0xF063 still counts as SC_CLOSE (0xF060).
    case WM_SYSCOMMAND:
      // The desktop's close: the window decides, and destroys itself when it agrees. Moving,
      // sizing, minimising and the rest are the system's.
      if ((wParam & 0xFFF0) != SC_CLOSE) return false;
      dispatch::CloseRequest(self);
      *result = 0;
      return true;
    // The default handling would destroy the window at once; answering here leaves that to the
    // window.
    case WM_CLOSE:
      dispatch::CloseRequest(self);
      *result = 0;
      return true;
    default:
      return false;
  }
}

void Win32Window::Paint(cairo_t* cr) {
  dispatch::Paint(hwnd_, cr);
}

void Win32Window::Placed(const w32::Box& r, bool minimised, bool maximised) {
  // The geometry handler may destroy the window, and this object with it. The copied handle is
  // looked up again before the state is reported, and no member is read after the first dispatch.
  const HWND self = hwnd_;
  // A minimised window lies far off screen; its place is not the window's.
  if (!minimised) dispatch::Geometry(self, {r.left, r.top, r.right, r.bottom});
  if (platform::core::Lookup(self) == nullptr) return;
  dispatch::State(self, minimised, maximised);
}

}  // namespace platform::win32
