/*
 * Wraps native windows, the message loop and small desktop services (cursor, screen metrics,
 * message boxes, clock) behind plain functions that take windows as intptr_t. A window made by
 * CreateWindowFor carries its WindowHandler in its user data, and WindowProc turns messages into
 * calls of that handler's Paint, Placed and Message, with the system's default for what it leaves.
 * What must live as long as a window (layer bitmap, icons, tooltip, minimum size) sits in one map
 * and is released on WM_NCDESTROY. The loop runs beside this: StartLoop makes a message-only
 * window, WakeLoop and a timer reach it as messages, and RunHooks then calls the hooks' RunDue.
 * StartLoop has to succeed before WakeLoop has any effect.
 */
#include "platform/win32/api/Window.h"

#include "platform/win32/api/WinApi.h"
// after <windows.h>
#include <commctrl.h>
#include <sensapi.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_map>

#include "platform/win32/api/Wide.h"

namespace w32 {
namespace {

constexpr wchar_t kWindowClass[] = L"mrvqWindow";
constexpr wchar_t kLoopClass[] = L"mrvqLoop";
// Lies in the WM_APP range, which the system leaves to programs. StopLoop takes leftovers out of
// the queue by this number alone, for whichever window they were posted, so no other message may
// share it.
constexpr UINT kWakeMessage = WM_APP + 0x100;
constexpr UINT_PTR kLoopTimer = 1;

HWND H(intptr_t window) {
  return reinterpret_cast<HWND>(window);
}

// What the boundary keeps of a window between calls (user-interface thread only).
struct WindowState {
  HBITMAP layer = nullptr;  // the last image put on a layered window
  // Points into the memory of `layer` and is owned by it: deleting the bitmap ends this pointer
  // too.
  void* layerBits = nullptr;
  int layerWidth = 0;
  int layerHeight = 0;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  HWND tooltip = nullptr;
  bool tooltipAdded = false;
  // Zero means no minimum. The width decides for both: a height set with a width of 0 is ignored.
  int minWidth = 0;
  int minHeight = 0;
};
// Indexing with [] makes an empty entry for a new window. References to entries survive later
// insertions but not the erase in DropState, so none may be held across the window's destruction.
std::unordered_map<HWND, WindowState>& States() {
  static std::unordered_map<HWND, WindowState> states;
  return states;
}

void DropState(HWND hwnd) {
  auto it = States().find(hwnd);
  if (it == States().end()) return;
  WindowState& s = it->second;
  if (s.layer != nullptr) DeleteObject(s.layer);
  if (s.bigIcon != nullptr) DestroyIcon(s.bigIcon);
  if (s.smallIcon != nullptr) DestroyIcon(s.smallIcon);
  if (s.tooltip != nullptr) DestroyWindow(s.tooltip);
  States().erase(it);
}

// Null for a window created without a handler, such as the probe in StartLoop, and for one that
// DestroyWindowOf is taking down.
WindowHandler* HandlerOf(HWND hwnd) {
  return reinterpret_cast<WindowHandler*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Paints the damaged part into an image (black first, then the handler's drawing) and copies it
// onto the window in one go, so nothing half-drawn shows.
void PaintWindow(HWND hwnd, WindowHandler* handler) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // The image is only as large as the damage. For a damaged part of (10, 20) to (110, 70) it is
  // 100 by 50, and the translation by (-10, -20) lets the handler keep drawing in client
  // coordinates.
  const RECT r = ps.rcPaint;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (dc != nullptr && width > 0 && height > 0) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_translate(cr, -r.left, -r.top);
    cairo_rectangle(cr, r.left, r.top, width, height);
    cairo_clip(cr);
    handler->Paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    // Both formats use 4 bytes a pixel, so the stride divided by 4 is the row length in pixels,
    // including any padding cairo adds. The copied width stays `width`.
    info.bmiHeader.biWidth = cairo_image_surface_get_stride(image) / 4;
    info.bmiHeader.biHeight = -height;  // top-down, as cairo keeps its rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, r.left, r.top, static_cast<DWORD>(width), static_cast<DWORD>(height), 0,
                      0, 0, static_cast<UINT>(height), cairo_image_surface_get_data(image), &info,
                      DIB_RGB_COLORS);
    cairo_surface_destroy(image);
  }
  // Runs even when nothing was drawn: BeginPaint and EndPaint belong together.
  EndPaint(hwnd, &ps);
}

// A few messages are answered here in full and do not reach the handler's Message; the rest are
// offered to it, and a false answer sends them on to DefWindowProcW.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The first chance to attach the handler, which CreateWindowFor passes as the creation
  // parameter. A message that arrives earlier finds no handler and gets the default treatment.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  // Stands before the handler check because DestroyWindowOf has already cleared the handler by
  // now; after the check, the bitmap, icons and map entry would leak.
  if (message == WM_NCDESTROY) DropState(hwnd);
  WindowHandler* handler = HandlerOf(hwnd);
  if (handler == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      PaintWindow(hwnd, handler);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers all of it
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // A window without a frame would cover the taskbar when maximised: it fills the work area
      // of its monitor instead.
      MONITORINFO monitor{};
      monitor.cbSize = sizeof(monitor);
      if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        // The position is relative to the monitor, not the desktop. With a 40 pixel taskbar along
        // the top of a 1920 by 1080 monitor, the window goes to (0, 40) with a size of 1920 by
        // 1040.
        info->ptMaxPosition = {monitor.rcWork.left - monitor.rcMonitor.left,
                               monitor.rcWork.top - monitor.rcMonitor.top};
        info->ptMaxSize = {monitor.rcWork.right - monitor.rcWork.left,
                           monitor.rcWork.bottom - monitor.rcWork.top};
      }
      auto it = States().find(hwnd);
      if (it != States().end() && it->second.minWidth > 0) {
        info->ptMinTrackSize = {it->second.minWidth, it->second.minHeight};
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      // Each flag says that something did not change, so the handler hears of it when the window
      // moved or was resized, not when only its order or activation changed.
      if ((pos->flags & SWP_NOMOVE) == 0 || (pos->flags & SWP_NOSIZE) == 0) {
        RECT r;
        GetWindowRect(hwnd, &r);
        handler->Placed({r.left, r.top, r.right, r.bottom}, IsIconic(hwnd) != FALSE,
                        IsZoomed(hwnd) != FALSE);
      }
      return 0;  // no WM_MOVE and WM_SIZE: the handler heard it all
    }
    default:
      break;
  }
  intptr_t result = 0;
  if (handler->Message(reinterpret_cast<intptr_t>(hwnd), message, wParam, lParam, &result)) {
    return result;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool RegisterWindowClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Without this style the window gets no double-click messages, just a second press.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = nullptr;  // the handler sets the shape on WM_SETCURSOR
    wc.lpszClassName = kWindowClass;
    // A class that is already registered counts as success. The static keeps the first outcome, so
    // a failure is not tried again either.
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

// The loop's waker.
HWND gLoopWindow = nullptr;
// Borrowed from the caller of StartLoop; it must stay alive until StopLoop clears it or another
// StartLoop replaces it.
LoopHooks* gHooks = nullptr;
// True from the posting of a wake-up until RunHooks begins, so many WakeLoop calls share one
// queued message.
std::atomic<bool> gWakePosted{false};
bool gQuit = false;
int gQuitCode = 0;

void RunHooks() {
  // Cleared before the work runs: a WakeLoop made during RunDue then posts a fresh message.
  // Cleared afterwards, that request would be lost.
  gWakePosted.store(false);
  if (gHooks == nullptr || gLoopWindow == nullptr) return;
  // The answer is the wait in milliseconds until the next work: 250 arms the timer for 250 ms, 0
  // asks for another turn at once, and a negative value means nothing is scheduled.
  const int64_t next = gHooks->RunDue();
  // The work just run may have called StopLoop, and then there is no window left to carry a timer.
  if (gLoopWindow == nullptr) return;
  if (next < 0) {
    KillTimer(gLoopWindow, kLoopTimer);
  } else if (next == 0) {
    // Another turn is posted rather than run in a loop here, so control returns to the message
    // loop between turns.
    KillTimer(gLoopWindow, kLoopTimer);
    WakeLoop();
  } else {
    // Re-arming replaces the earlier time; the system rounds up to its timer resolution.
    SetTimer(gLoopWindow, kLoopTimer, static_cast<UINT>(std::min<int64_t>(next, 0x7FFFFFFF)),
             nullptr);
  }
}

// Because wake-ups and the timer arrive as window messages, the hooks also run while somebody
// else's loop is dispatching, such as the system's move loop or a message box.
LRESULT CALLBACK LoopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWakeMessage || (message == WM_TIMER && wParam == kLoopTimer)) {
    RunHooks();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Dispatches one message; keyboard messages are offered to the loop's hooks first.
void Dispatch(const MSG& msg) {
  // The hook sees the message before its window does but cannot hold it back: dispatching follows
  // in any case. Key messages dispatched by the system's own modal loops do not pass through here.
  if (gHooks != nullptr && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
    gHooks->BeforeKeyMessage(reinterpret_cast<intptr_t>(msg.hwnd), msg.message, msg.wParam,
                             msg.lParam);
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

// One message of the thread's queue, waiting for it; false when the queue ended (WM_QUIT,
// which is put back for the outer loop).
bool PumpOne() {
  MSG msg;
  const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  if (got == 0) {
    // GetMessageW has removed the WM_QUIT, so without posting it again a nested loop would swallow
    // the end of the program.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  // An error also ends the pumping, but leaves no WM_QUIT behind for the outer loop.
  if (got < 0) return false;
  Dispatch(msg);
  return true;
}

LPCWSTR CursorName(CursorShape shape) {
  switch (shape) {
    case CursorShape::kHand:
      return IDC_HAND;
    case CursorShape::kSizeWE:
      return IDC_SIZEWE;
    case CursorShape::kSizeNS:
      return IDC_SIZENS;
    case CursorShape::kSizeNWSE:
      return IDC_SIZENWSE;
    case CursorShape::kSizeNESW:
      return IDC_SIZENESW;
    case CursorShape::kArrow:
    default:
      return IDC_ARROW;
  }
}

// An icon of `size` pixels from a decoded image, scaled to fit; nullptr when it cannot be made.
HICON IconFromImage(cairo_surface_t* png, int size) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = size;
  // Negative for rows from the top down, the order in which cairo draws straight into the bitmap's
  // memory below.
  header.bV5Height = -size;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (color == nullptr) return nullptr;
  cairo_surface_t* target = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(bits), CAIRO_FORMAT_ARGB32, size, size, size * 4);
  cairo_t* cr = cairo_create(target);
  const int w = cairo_image_surface_get_width(png);
  const int h = cairo_image_surface_get_height(png);
  // The longer side decides, so the proportions stay. A 64 by 32 image for a 32 pixel icon is
  // scaled by 0.5 to 32 by 16 and sits at the top left, not centred.
  const double scale = static_cast<double>(size) / std::max(w, h);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, png, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Finishes cairo's drawing before the pixels are read directly. Destroying the surface leaves
  // the memory alone, since it belongs to the bitmap.
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  // Icons take straight alpha; cairo keeps it premultiplied.
  auto* p = static_cast<uint32_t*>(bits);
  for (int i = 0; i < size * size; ++i) {
    const uint32_t a = p[i] >> 24;
    // Fully transparent pixels would divide by zero, and opaque ones are the same in both forms.
    // For the rest, a stored red of 64 at alpha 128 becomes 64 * 255 / 128 = 127.
    if (a == 0 || a == 255) continue;
    const uint32_t r = ((p[i] >> 16) & 0xFF) * 255 / a;
    const uint32_t g = ((p[i] >> 8) & 0xFF) * 255 / a;
    const uint32_t b = (p[i] & 0xFF) * 255 / a;
    p[i] = (a << 24) | (std::min<uint32_t>(r, 255) << 16) | (std::min<uint32_t>(g, 255) << 8) |
           std::min<uint32_t>(b, 255);
  }
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they are released here whether or not it succeeded.
  // The caller owns the icon.
  DeleteObject(color);
  DeleteObject(mask);
  return icon;
}

struct PngReader {
  const unsigned char* data;
  size_t size;
  size_t at = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  // `at` never passes `size`, so the subtraction cannot wrap. A request for more than is left
  // fails as a whole instead of returning a shorter piece.
  if (r->size - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(r->data + r->at, length, out);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

intptr_t CreateWindowFor(const WindowSpec& spec, WindowHandler* handler) {
  if (!RegisterWindowClass()) return 0;
  // No frame of the system's: every window draws its own. The system menu makes the window one
  // the desktop manages and may close (its close reaches the window as SC_CLOSE).
  DWORD style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  if (spec.maximizable) style |= WS_MAXIMIZEBOX;
  DWORD exStyle = spec.toolWindow ? WS_EX_TOOLWINDOW : 0;
  // Gives a main window its taskbar button; owned windows and tool windows go without.
  if (spec.owner == 0 && !spec.toolWindow) exStyle |= WS_EX_APPWINDOW;
  if (spec.layered) exStyle |= WS_EX_LAYERED;
  const std::wstring title = Widen(spec.title);
  // The window starts hidden, as the style has no WS_VISIBLE. An empty or reversed rectangle still
  // gives a 1 by 1 window. The handler travels as the last argument and must outlive the window or
  // be detached by DestroyWindowOf.
  HWND hwnd = CreateWindowExW(exStyle, kWindowClass, title.c_str(), style, spec.rect.left,
                              spec.rect.top, std::max(1, spec.rect.right - spec.rect.left),
                              std::max(1, spec.rect.bottom - spec.rect.top), H(spec.owner), nullptr,
                              GetModuleHandleW(nullptr), handler);
  return reinterpret_cast<intptr_t>(hwnd);
}

void DestroyWindowOf(intptr_t window) {
  HWND hwnd = H(window);
  if (hwnd == nullptr || !IsWindow(hwnd)) return;
  // Detaches the handler first, so it hears nothing of the destruction and may itself be going
  // away. WindowProc still releases the window's state.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  DestroyWindow(hwnd);
}

intptr_t DefaultMessage(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return DefWindowProcW(H(window), message, wParam, lParam);
}

// Goes through the window's own procedure, and so through its handler, and returns when the
// message has been answered. DefaultMessage skips the handler.
intptr_t SendTo(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return SendMessageW(H(window), message, wParam, lParam);
}

void SetTitle(intptr_t window, const std::string& title) {
  SetWindowTextW(H(window), Widen(title).c_str());
}

// Keeps the stacking order and activation. A real change reaches the handler's Placed before this
// returns, so a handler calling it from there must expect to be re-entered.
void SetPlace(intptr_t window, const Box& r) {
  SetWindowPos(H(window), nullptr, r.left, r.top, std::max(1, r.right - r.left),
               std::max(1, r.bottom - r.top), SWP_NOZORDER | SWP_NOACTIVATE);
}

bool ShowAs(intptr_t window, int showCommand) {
  // The result tells whether the window was visible before the call, not whether the call worked.
  return ShowWindow(H(window), showCommand) != FALSE;
}

bool IsVisible(intptr_t window) {
  return IsWindowVisible(H(window)) != FALSE;
}

bool IsMinimised(intptr_t window) {
  return IsIconic(H(window)) != FALSE;
}

bool IsMaximised(intptr_t window) {
  return IsZoomed(H(window)) != FALSE;
}

Box WindowBox(intptr_t window) {
  RECT r{};
  GetWindowRect(H(window), &r);
  return {r.left, r.top, r.right, r.bottom};
}

void MarkForPaint(intptr_t window) {
  InvalidateRect(H(window), nullptr, FALSE);
}

void MarkForPaint(intptr_t window, const Box& part) {
  const RECT r{part.left, part.top, part.right, part.bottom};
  InvalidateRect(H(window), &r, FALSE);
}

void PaintNow(intptr_t window) {
  // Sends WM_PAINT straight away, but only if some part is marked; with nothing marked it does
  // nothing.
  UpdateWindow(H(window));
}

void BringForward(intptr_t window) {
  HWND hwnd = H(window);
  BringWindowToTop(hwnd);
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
}

void Capture(intptr_t window, bool on) {
  if (on) {
    // The release below checks the holder first, so a late release for one window does not take
    // the mouse from another that has captured it since.
    SetCapture(H(window));
  } else if (GetCapture() == H(window)) {
    ReleaseCapture();
  }
}

void WatchMouseLeave(intptr_t window) {
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  // Good for one WM_MOUSELEAVE only; it has to be asked for again after the mouse has come back.
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = H(window);
  TrackMouseEvent(&track);
}

void StartMoveLoop(intptr_t window) {
  POINT p{};
  GetCursorPos(&p);
  // The press that led here may have captured the mouse, which the system's move loop needs for
  // itself. The SendMessageW below returns only once the move has ended.
  ReleaseCapture();
  // SC_MOVE with the caption's hit code: the move a press on a caption starts.
  SendMessageW(H(window), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(p.x, p.y));
}

void StartSizeLoop(intptr_t window, int hit) {
  // Accepts only the eight edge and corner codes, which are consecutive. HTTOP (12) gives 12 - 10
  // + 1 = 3, which is WMSZ_TOP.
  if (hit < HTLEFT || hit > HTBOTTOMRIGHT) return;
  POINT p{};
  GetCursorPos(&p);
  ReleaseCapture();
  // SC_SIZE carries the edge as WMSZ_LEFT (1) to WMSZ_BOTTOMRIGHT (8), in the order of HTLEFT on.
  SendMessageW(H(window), WM_SYSCOMMAND, SC_SIZE + static_cast<WPARAM>(hit - HTLEFT + WMSZ_LEFT),
               MAKELPARAM(p.x, p.y));
}

bool PushImage(intptr_t window, const unsigned char* pixels, int width, int height, int stride,
               const std::vector<Box>& dirty) {
  HWND hwnd = H(window);
  if (hwnd == nullptr || width <= 0 || height <= 0) return false;
  const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  // A window created without the layered style gets it with its first image, since
  // UpdateLayeredWindow fails without it.
  if ((ex & WS_EX_LAYERED) == 0) SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  WindowState& s = States()[hwnd];
  // No boxes means that everything is copied, not that nothing changed.
  bool whole = dirty.empty();
  // The bitmap is kept between calls so that only the changed boxes need copying. A new one holds
  // none of the earlier picture, so it is filled whole whatever `dirty` says.
  if (s.layer == nullptr || s.layerWidth != width || s.layerHeight != height) {
    if (s.layer != nullptr) DeleteObject(s.layer);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    s.layer = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &s.layerBits, nullptr, 0);
    if (s.layer == nullptr) {
      s.layerWidth = s.layerHeight = 0;
      return false;
    }
    s.layerWidth = width;
    s.layerHeight = height;
    whole = true;
  }
  // cairo's premultiplied ARGB32 is, byte for byte, the premultiplied BGRA a layered window
  // takes.
  auto* bits = static_cast<unsigned char*>(s.layerBits);
  const int rowBytes = width * 4;
  auto copy = [&](int left, int top, int right, int bottom) {
    // Boxes may reach beyond the image: in one 100 wide, a box from -5 to 20 copies columns 0 to
    // 20. Reversed or fully outside boxes copy nothing.
    left = std::clamp(left, 0, width);
    right = std::clamp(right, 0, width);
    top = std::clamp(top, 0, height);
    bottom = std::clamp(bottom, 0, height);
    if (left >= right) return;
    for (int y = top; y < bottom; ++y) {
      // Source rows are `stride` bytes apart and may be padded, while the bitmap's rows are
      // exactly width * 4 bytes, so the copy goes row by row.
      std::copy_n(pixels + static_cast<size_t>(y) * stride + left * 4, (right - left) * 4,
                  bits + static_cast<size_t>(y) * rowBytes + left * 4);
    }
  };
  if (whole) {
    copy(0, 0, width, height);
  } else {
    for (const Box& b : dirty) copy(b.left, b.top, b.right, b.bottom);
  }
  GdiFlush();
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, s.layer);
  SIZE size{width, height};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // The null position leaves the window where it is, while `size` makes it as large as the image.
  // The constant alpha of 255 leaves transparency to the pixels alone.
  const BOOL ok =
      UpdateLayeredWindow(hwnd, screen, nullptr, &size, memory, &source, 0, &blend, ULW_ALPHA);
  // The bitmap must leave the device context before a later call or DropState deletes it: GDI does
  // not delete a selected bitmap.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok != FALSE;
}

bool SetIconPng(intptr_t window, const unsigned char* png, size_t size) {
  PngReader reader{png, size};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(&ReadPng, &reader);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return false;
  }
  HWND hwnd = H(window);
  HICON big = IconFromImage(image, GetSystemMetrics(SM_CXICON));
  HICON small = IconFromImage(image, GetSystemMetrics(SM_CXSMICON));
  cairo_surface_destroy(image);
  // Both sizes or neither: if one fails, the other is released and the window keeps its present
  // icons.
  if (big == nullptr || small == nullptr) {
    if (big != nullptr) DestroyIcon(big);
    if (small != nullptr) DestroyIcon(small);
    return false;
  }
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  WindowState& s = States()[hwnd];
  // The old icons go only after WM_SETICON has put the new ones in place, so the window does not
  // refer to a destroyed icon. The window does not own them; this state does.
  if (s.bigIcon != nullptr) DestroyIcon(s.bigIcon);
  if (s.smallIcon != nullptr) DestroyIcon(s.smallIcon);
  s.bigIcon = big;
  s.smallIcon = small;
  return true;
}

void ShowCursorShape(CursorShape shape) {
  SetCursor(LoadCursorW(nullptr, CursorName(shape)));
}

void SetTooltipText(intptr_t window, const std::string& text) {
  HWND hwnd = H(window);
  WindowState& s = States()[hwnd];
  // Clearing the text of a window that has no tooltip does not create one.
  if (text.empty() && s.tooltip == nullptr) return;
  if (s.tooltip == nullptr) {
    static const bool initialised = [] {
      INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES};
      return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)initialised;
    s.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (s.tooltip == nullptr) return;
  }
  std::wstring wide = Widen(text);
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  // The tool is the whole window, named by its handle, and the tooltip control watches that
  // window's mouse messages itself, so nothing has to relay them.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = hwnd;
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
  tool.lpszText = wide.data();
  // Added once and updated from then on. If adding fails, the flag stays false and the next text
  // tries again.
  if (!s.tooltipAdded) {
    s.tooltipAdded = SendMessageW(s.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  } else {
    SendMessageW(s.tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  // An empty text switches the tooltip off but keeps it, ready for the next text.
  SendMessageW(s.tooltip, TTM_ACTIVATE, text.empty() ? FALSE : TRUE, 0);
}

void SetMinTrackSize(intptr_t window, int width, int height) {
  // Only stored here: it applies when the system next asks through WM_GETMINMAXINFO, and a window
  // already smaller is not resized now.
  WindowState& s = States()[H(window)];
  s.minWidth = width;
  s.minHeight = height;
}

uint32_t HeldModifiers() {
  uint32_t held = 0;
  // A negative value means the key is down. GetKeyState follows the messages this thread has
  // taken, so it matches the input being handled rather than the keyboard at this instant.
  if (GetKeyState(VK_SHIFT) < 0) held |= MOD_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) held |= MOD_CONTROL;
  if (GetKeyState(VK_MENU) < 0) held |= MOD_ALT;
  return held;
}

bool StartLoop(LoopHooks* hooks) {
  gHooks = hooks;
  // A second call while the loop window exists only exchanges the hooks.
  if (gLoopWindow != nullptr) return true;
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &LoopProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kLoopClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) return false;
  // Without a display driver (a session with no desktop) the system makes message-only windows
  // but no top-level ones: the loop would have nothing to show.
  if (!RegisterWindowClass()) return false;
  // The probe has no handler, so WindowProc leaves its messages to the system, and it is never
  // shown.
  HWND probe = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  if (probe == nullptr) return false;
  DestroyWindow(probe);
  gLoopWindow = CreateWindowExW(0, kLoopClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  gQuit = false;
  return gLoopWindow != nullptr;
}

void StopLoop() {
  if (gLoopWindow != nullptr) {
    KillTimer(gLoopWindow, kLoopTimer);
    DestroyWindow(gLoopWindow);
  }
  gLoopWindow = nullptr;
  gHooks = nullptr;
  gWakePosted.store(false);
  // A wake-up still queued finds no window and is dropped.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, kWakeMessage, kWakeMessage, PM_REMOVE)) {
  }
}

void WakeLoop() {
  HWND target = gLoopWindow;
  if (target == nullptr) return;
  if (gWakePosted.exchange(true)) return;  // one wake-up is on its way already
  // If posting fails, the flag is taken back; left true, it would make each later WakeLoop believe
  // that a message is coming.
  if (!PostMessageW(target, kWakeMessage, 0, 0)) gWakePosted.store(false);
}

int RunThreadLoop() {
  gQuit = false;
  // What was posted before the loop began runs first.
  WakeLoop();
  while (!gQuit) {
    if (!PumpOne()) {
      // WM_QUIT from elsewhere in the process ends the loop too.
      MSG msg;
      // Takes out the WM_QUIT that PumpOne put back, so it cannot end a loop started later, and
      // keeps its code as the result.
      if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) gQuitCode = int(msg.wParam);
      break;
    }
  }
  gQuit = false;
  return gQuitCode;
}

void QuitThreadLoop(int code) {
  // Only RunThreadLoop looks at these two. A nested loop carries on until its own condition holds,
  // and the outer loop ends after that.
  gQuitCode = code;
  gQuit = true;
  // The loop is waiting for a message: one comes.
  if (gLoopWindow != nullptr) PostMessageW(gLoopWindow, WM_NULL, 0, 0);
}

void RunNestedLoop(bool (*done)(void*), void* context) {
  // The condition is tested only between messages, so whatever makes it true must happen in a
  // message or be followed by one. On WM_QUIT this returns with the condition still false, so
  // callers cannot take it as met.
  while (!done(context)) {
    if (!PumpOne()) return;
  }
}

void PumpWaiting() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Put back for the loop outside, which would otherwise not learn that it should end.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    Dispatch(msg);
  }
}

int64_t MonotonicMs() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t ticks = now.QuadPart;
  // Whole seconds and the remainder are converted apart, so the tick count is not multiplied by
  // 1000 and cannot overflow that way. At 10,000,000 ticks a second, 25,000,000 ticks give 2 *
  // 1000 + 500 = 2500.
  return ticks / frequency * 1000 + (ticks % frequency) * 1000 / frequency;
}

void SleepMs(int64_t ms) {
  // Negative times become 0, and the upper bound stays below the value that Sleep takes as
  // forever.
  Sleep(static_cast<DWORD>(std::clamp<int64_t>(ms, 0, 0x7FFFFFFF)));
}

Box PrimaryScreen() {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Box WorkArea() {
  RECT r{};
  // Covers the primary monitor only, and falls back to its full area when the system gives no
  // answer.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return PrimaryScreen();
  return {r.left, r.top, r.right, r.bottom};
}

int32_t CursorX() {
  POINT p{};
  GetCursorPos(&p);
  return p.x;
}

int32_t CursorY() {
  POINT p{};
  GetCursorPos(&p);
  return p.y;
}

int ShowMessageBox(intptr_t owner, const std::string& text, const std::string& caption,
                   uint32_t type) {
  // Blocks the caller until the box is closed, but the box runs its own message loop, so this
  // thread's windows and hooks can be called meanwhile. Returns the button chosen, or 0 on
  // failure.
  return MessageBoxW(H(owner), Widen(text).c_str(), Widen(caption).c_str(), type);
}

void ShowMessageBoxModeless(const std::string& text, const std::string& caption, uint32_t type) {
  // A box of its own thread blocks no window of ours; it stays on top of them, since nothing
  // owns it.
  std::thread([wideText = Widen(text), wideCaption = Widen(caption), type] {
    MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(),
                type | MB_SETFOREGROUND | MB_TOPMOST);
  }).detach();
}

bool OpenAddress(const std::string& url) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success as a number above 32; lower values are error codes.
  return result > 32;
}

bool NetworkAlive() {
  DWORD flags = 0;
  // Tells that the machine has a network connection, not that a particular server can be reached.
  // The kind of connection in `flags` is not used.
  return IsNetworkAlive(&flags) != FALSE;
}

}  // namespace w32
