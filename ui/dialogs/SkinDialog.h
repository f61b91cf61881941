// What the two custom-drawn dialogs share: painting the dialog double-buffered from Draw (only
// the parts a change marked are repainted; Draw's skin drawing skips what lies outside them),
// the pointer messages handed to their handlers, and the desktop's close taken as Cancel.
#pragma once

#include <cairo.h>

#include "platform/Wnd.h"

class SkinDialog : public CDialog {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Paints the whole dialog onto `cr` (what WM_PAINT draws into the window's buffer).
  virtual void Draw(cairo_t* cr) const = 0;

 protected:
  // Runs the dialog modally as a `width` x `height` pop-up centred on `area` (screen
  // coordinates) and owned by `owner`.
  int RunModal(const char* title, int width, int height, const RECT& area, CWnd* owner);
  virtual void OnMouseMove(POINT p) = 0;
  virtual void OnLButtonDown(POINT p) = 0;
  virtual void OnLButtonUp(POINT p) = 0;
  // Releases the skin when the window goes.
  virtual void OnDestroy() {}
  // Starts dragging the dialog by the pointer.
  void BeginDrag();
};
