// Windows in the style the program is written in: a CWnd owns one native window, receives its
// messages in WindowProc and may filter the keyboard and mouse messages of the windows below it
// in PreTranslateMessage. CDialog adds the modeless and modal dialog life cycle.
//
// Everything here runs on the user-interface thread, except PostMessage, which any thread may
// call: a message posted to a window that is gone by the time it is dispatched is dropped.
#pragma once

#include <cairo.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/Backend.h"
#include "platform/Win.h"

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Creates the window, hidden unless the style has WS_VISIBLE, and sends it WM_CREATE. A
  // WM_CREATE answer of -1 destroys the window again and makes this return false.
  bool CreateEx(DWORD exStyle, std::string_view title, DWORD style, const RECT& rect, CWnd* owner);
  bool DestroyWindow();

  HWND GetSafeHwnd() const { return hwnd_; }
  // The window object of a handle, or nullptr when no such window exists (any more).
  static CWnd* FromHandle(HWND hwnd);
  static bool IsWindow(HWND hwnd) { return FromHandle(hwnd) != nullptr; }

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Sees queued and input messages of this window and of the windows below it before they are
  // dispatched; TRUE consumes the message.
  virtual BOOL PreTranslateMessage(MSG* msg);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  BOOL ShowWindow(int showCommand);
  BOOL IsWindowVisible() const { return hwnd_ != kNoWindow && visible_; }
  BOOL IsIconic() const { return minimized_; }
  BOOL IsZoomed() const { return maximized_; }
  void UpdateWindow();
  void Invalidate();
  // Marks a rectangle of the client area for repainting; the next WM_PAINT's context is clipped
  // to the marked parts. An empty rectangle, or one outside the client area, marks nothing.
  void InvalidateRect(const RECT& rect);
  BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  BOOL MoveWindow(const RECT& rect, BOOL repaint = TRUE) {
    return MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
  }
  void GetWindowRect(RECT* rect) const;
  void GetClientRect(RECT* rect) const;
  void ClientToScreen(POINT* point) const;
  void ScreenToClient(POINT* point) const;
  void SetWindowText(std::string_view text);
  const std::string& GetWindowText() const { return title_; }
  DWORD GetStyle() const { return style_; }
  DWORD GetExStyle() const { return exStyle_; }
  // The window above this one: its parent or owner, or nullptr.
  CWnd* GetParent() const;
  // Both bring a window on show to the front with the keyboard focus; a hidden window stays
  // hidden and nothing happens.
  void SetForegroundWindow();
  void SetFocus();

  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  BOOL KillTimer(UINT_PTR id);

  void SetCapture();
  static void ReleaseCapture();
  void SetCursor(platform::Cursor cursor);
  // The window's tooltip text; "" hides it.
  void SetTooltip(std::string_view text);
  // The minimum tracking size: the user cannot resize the window below it.
  void SetMinTrackSize(SIZE size);
  // The window's icon, from a PNG.
  void SetIcon(std::span<const unsigned char> png);
  // Replaces the whole window image of a per-pixel-alpha window (ARGB32, premultiplied).
  void UpdateLayeredWindow(cairo_surface_t* image);
  // The same, when only `changed` (window coordinates) differs from the image pushed last.
  void UpdateLayeredWindow(cairo_surface_t* image, std::span<const RECT> changed);

  // The context WM_PAINT draws with, clipped to the parts marked for repainting; valid only while
  // WM_PAINT is being handled.
  cairo_t* PaintContext();

 protected:
  // Runs after the window is gone (after WM_NCDESTROY), whoever destroyed it; the object itself
  // still exists, and a window held by another deletes itself here (platform/WndRef.h). It does
  // not run for a window destroyed while it is being created (creation then answers false and
  // the object is still its creator's), nor for one destroyed by its object's own destructor
  // (DestroyWindowForDelete).
  virtual void PostNcDestroy() {}
  // For the destructor of a class that handles WM_DESTROY: destroys a window that still exists
  // while its object is being deleted, without PostNcDestroy.
  void DestroyWindowForDelete();

 private:
  friend struct WndAccess;
  friend class CDialog;
  void ApplyGeometry(const RECT& rect, bool fromNative);

  HWND hwnd_ = kNoWindow;
  HWND owner_ = kNoWindow;
  DWORD style_ = 0;
  DWORD exStyle_ = 0;
  RECT rect_;
  bool visible_ = false;
  bool minimized_ = false;
  bool maximized_ = false;
  std::string title_;
  std::unique_ptr<platform::NativeWindow> native_;
  cairo_t* paintContext_ = nullptr;
  cairo_t* scratchContext_ = nullptr;
  bool creating_ = false;  // CreateEx (and a dialog's initialisation) has not answered yet
  bool deleting_ = false;  // the object's destructor destroys the window
};

// Draws during WM_PAINT: the context of the window's current paint, clipped to the parts that
// need it.
class CPaintDC {
 public:
  explicit CPaintDC(CWnd* wnd) : cr_(wnd->PaintContext()) {}
  cairo_t* cr() const { return cr_; }
  // The smallest rectangle around the parts this paint covers, in client coordinates.
  RECT PaintRect() const;

 private:
  cairo_t* cr_;
};

// A dialog: created modeless with Create, or run modal with DoModal until EndDialog. Return
// answers OnOK and Escape answers OnCancel unless a subclass filters them first.
class CDialog : public CWnd {
 public:
  CDialog() = default;
  // Modeless: creates the window (hidden) and runs OnInitDialog. When OnInitDialog answers FALSE
  // (or destroys the window) the window is destroyed and this answers false; the object is then
  // still the caller's to delete.
  bool Create(std::string_view title, DWORD style, const RECT& rect, CWnd* owner,
              DWORD exStyle = 0);
  // Modal: creates, shows and runs the window's own loop until EndDialog; the owner is disabled
  // for input meanwhile. Returns the EndDialog result, or -1 when the window could not be made
  // or OnInitDialog answered FALSE.
  int DoModal(std::string_view title, DWORD style, const RECT& rect, CWnd* owner,
              DWORD exStyle = 0);
  void EndDialog(int result);
  bool IsModal() const { return modal_; }

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  // FALSE: the dialog cannot work (its controls could not be made); creation fails.
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void OnOK() { EndOrDestroy(IDOK); }
  virtual void OnCancel() { EndOrDestroy(IDCANCEL); }

 private:
  // Runs OnInitDialog; false (the window destroyed) when it failed.
  bool Initialise();
  void EndOrDestroy(int result);
  bool modal_ = false;
  bool ended_ = false;
  int result_ = -1;
};

// The process's main window: when it is destroyed the message loop ends.
void SetMainWindow(CWnd* wnd);
CWnd* GetMainWindow();
