/*
 * Centres and runs a skinned dialog, and routes its window messages to the handlers a derived
 * class supplies.
 */
#include "ui/dialogs/SkinDialog.h"

#include "ui/skin/SkinPaint.h"

int SkinDialog::RunModal(const char* title, int width, int height, const RECT& area, CWnd* owner) {
  // A dialog 340 wide on an area 1920 wide starts 790 from the area's left edge.
  const int left = area.left + (area.Width() - width) / 2;
  const int top = area.top + (area.Height() - height) / 2;
  return DoModal(title, WS_POPUP, {left, top, left + width, top + height}, owner);
}

void SkinDialog::BeginDrag() {
  // The mouse capture is let go first, so that the window move started next can take the pointer.
  ReleaseCapture();
  SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

LRESULT SkinDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_PAINT:
      PaintBuffered(*this, [this](cairo_t* cr) { Draw(cr); });
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(p);
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(p);
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(p);
      return 0;
    case WM_CLOSE:
      // The desktop's close is the dialog's own close button: Cancel, nothing changes.
      EndDialog(IDCANCEL);
      return 0;
    // Unlike the cases above, this one goes on to CDialog, which sees the message after OnDestroy
    // has run.
    case WM_DESTROY:
      OnDestroy();
      break;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
