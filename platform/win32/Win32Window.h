// A native window of the Win32 backend: a borderless pop-up that draws all of itself through
// the platform's dispatch, or shows a per-pixel-alpha image. Its events become the platform's
// messages.
#pragma once

#include <cstdint>

#include "platform/Backend.h"
#include "platform/win32/api/Window.h"

namespace platform::win32 {

class Win32Window : public NativeWindow, private w32::WindowHandler {
 public:
  Win32Window(HWND hwnd, const WindowParams& params);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  void SetTitle(std::string_view title) override;
  void SetGeometry(const RECT& screenRect) override;
  void Show(int showCommand) override;
  void Invalidate() override;
  void InvalidateRect(const RECT& rect) override;
  void UpdateNow() override;
  void PushLayered(cairo_surface_t* image) override;
  void PushLayeredParts(cairo_surface_t* image, std::span<const RECT> parts) override;
  void SetIcon(std::span<const unsigned char> png) override;
  void SetCursor(Cursor cursor) override;
  void BeginMoveDrag() override;
  void BeginResizeDrag(int hitCode) override;
  void SetCapture(bool on) override;
  void Activate() override;
  void SetTooltip(std::string_view text) override;
  void SetMinSize(SIZE size) override;

  intptr_t native() const { return native_; }

 private:
  bool Message(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam,
               intptr_t* result) override;
  void Paint(cairo_t* cr) override;
  void Placed(const w32::Box& rect, bool minimised, bool maximised) override;
  // The native answer to WM_NCHITTEST at a screen point (packed as Windows packs it): the
  // window's own edges where it may be resized, so that the system sizes it; the client area
  // everywhere else, where the window's own press handling moves it.
  intptr_t HitTest(intptr_t lParam);
  void Push(cairo_surface_t* image, std::span<const RECT> parts);

  HWND hwnd_;
  DWORD style_;
  intptr_t native_ = 0;
  Cursor cursor_ = Cursor::kArrow;
  bool watchingLeave_ = false;
};

// The native window of a platform window, 0 when it has none.
intptr_t NativeHandle(HWND hwnd);

}  // namespace platform::win32
