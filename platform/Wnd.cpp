/*
 * Keeps a window's state (handle, rectangle, flags, title) in its CWnd object and mirrors it to a
 * native window that lives from CreateEx to DestroyWindow. Messages are sent by handle and end in
 * WindowProc, whose base version falls through to DefWindowProc. The dispatch functions bring
 * paints, geometry and state changes from the backends into the same objects. A handler may
 * destroy its own window, so several methods save the handle before sending and look it up again
 * before going on. The dialog code builds on this, holding creating_ set until OnInitDialog has
 * answered.
 */
#include "platform/Wnd.h"

#include <algorithm>
#include <cmath>

#include "platform/Core.h"
#include "platform/Dispatch.h"
#include "platform/Platform.h"

namespace pc = platform::core;

// Lets the dispatch functions below reach a window's private state.
struct WndAccess {
  static void SetPaintContext(CWnd* w, cairo_t* cr) { w->paintContext_ = cr; }
  // Passes true for fromNative, so the rectangle is not sent back to the native window it came
  // from.
  static void ApplyGeometry(CWnd* w, const RECT& r) { w->ApplyGeometry(r, true); }
  static void SetState(CWnd* w, bool minimized, bool maximized) {
    w->minimized_ = minimized;
    w->maximized_ = maximized;
  }
};

namespace {
// The window that holds the mouse, if any.
CWnd* gCapture = nullptr;
}  // namespace

CWnd::CWnd() = default;

// The derived part is already gone here, so virtual calls made by DestroyWindow reach CWnd's own
// versions. A class that handles WM_DESTROY therefore calls DestroyWindowForDelete from its own
// destructor.
CWnd::~CWnd() {
  if (hwnd_ != kNoWindow) DestroyWindow();
  if (scratchContext_ != nullptr) cairo_destroy(scratchContext_);
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  return pc::Lookup(hwnd);
}

bool CWnd::CreateEx(DWORD exStyle, std::string_view title, DWORD style, const RECT& rect,
                    CWnd* owner) {
  pc::AssertUiThread("CWnd::CreateEx");
  // An object holds one window at a time; a second call leaves the existing window alone.
  if (hwnd_ != kNoWindow) return false;
  hwnd_ = pc::AllocateHandle();
  owner_ = owner != nullptr ? owner->GetSafeHwnd() : kNoWindow;
  // WS_VISIBLE is kept out of the stored style; the window is shown at the end, once WM_CREATE has
  // accepted it.
  style_ = style & ~WS_VISIBLE;
  exStyle_ = exStyle;
  rect_ = rect;
  title_ = std::string(title);
  visible_ = false;
  // Registered before the native window is made, so a dispatch that arrives during creation
  // already finds this object.
  pc::Register(hwnd_, this);
  platform::WindowParams params{title_, style_, exStyle_, rect_, owner_};
  native_ = platform::CurrentBackend().CreateNativeWindow(hwnd_, params);
  const HWND self = hwnd_;
  // Until creation answers, a window that goes (refused by WM_CREATE, destroyed by its own
  // handler or by anyone else meanwhile) leaves its object to the creator.
  const bool outerCreation = !creating_;
  // CDialog may have set this already, and then it stays set after CreateEx, until OnInitDialog
  // has answered.
  creating_ = true;
  const bool refused = SendMessage(WM_CREATE, 0, 0) == -1;
  // The handler may have destroyed the window itself, so only one still registered is destroyed
  // here.
  if (refused && pc::Lookup(self) != nullptr) DestroyWindow();
  if (refused || pc::Lookup(self) == nullptr) {
    if (outerCreation) creating_ = false;
    return false;
  }
  if (outerCreation) creating_ = false;
  if ((style & WS_VISIBLE) != 0) ShowWindow(SW_SHOW);
  return true;
}

bool CWnd::DestroyWindow() {
  pc::AssertUiThread("CWnd::DestroyWindow");
  if (hwnd_ == kNoWindow) return false;
  const HWND self = hwnd_;
  if (visible_) {
    // Cleared before WM_DESTROY, so its handler already sees the window as not visible. No
    // WM_SHOWWINDOW is sent on this path.
    visible_ = false;
    if (native_) native_->Show(SW_HIDE);
  }
  SendMessage(WM_DESTROY, 0, 0);
  // A window that is gone holds no capture; left set, the next SetCapture or ReleaseCapture
  // would reach a window object that may already be freed.
  if (gCapture == this) ReleaseCapture();
  // Windows this one owns go with it.
  pc::ForEachOwned(
      self, [](CWnd* w, void*) { w->DestroyWindow(); }, nullptr);
  // From here IsWindow answers false for this handle, which is how callers holding a saved copy
  // learn that the window is gone.
  pc::Unregister(self);
  native_.reset();
  // Called directly because the handle is no longer registered for SendMessage to find. hwnd_ is
  // cleared only afterwards, so the handler can still read it.
  WindowProc(WM_NCDESTROY, 0, 0);
  hwnd_ = kNoWindow;
  owner_ = kNoWindow;
  // Has to be the last use of the object, since PostNcDestroy may delete it.
  if (!creating_ && !deleting_) PostNcDestroy();
  return true;
}

// Called while the derived object is still whole, so its own WindowProc receives WM_DESTROY and
// WM_NCDESTROY. Without a window it does nothing more than set the flag.
void CWnd::DestroyWindowForDelete() {
  deleting_ = true;
  DestroyWindow();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
  return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow();
      return 0;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_NCLBUTTONDOWN: {
      const int hit = static_cast<int>(wParam);
      // A maximized window is neither moved nor resized by dragging.
      if (!native_ || maximized_) return 0;
      if (hit == HTCAPTION) {
        native_->BeginMoveDrag();
      } else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT && (style_ & WS_THICKFRAME) != 0) {
        native_->BeginResizeDrag(hit);
      }
      return 0;
    }
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (style_ & WS_MAXIMIZEBOX) != 0) {
        ShowWindow(maximized_ ? SW_RESTORE : SW_MAXIMIZE);
      }
      return 0;
    case WM_SYSCOMMAND: {
      // The low four bits carry the edge for SC_SIZE: 0xF008 splits into command 0xF000 and hit 8.
      const UINT command = static_cast<UINT>(wParam) & 0xFFF0;
      const int hit = static_cast<int>(wParam & 0x000F);
      switch (command) {
        case SC_MOVE:
          if (native_ && !maximized_) native_->BeginMoveDrag();
          break;
        case SC_SIZE:
          // Turns edges 1 to 8 into hit-test codes 10 to 17: 8 + 10 - 1 = 17, HTBOTTOMRIGHT. A
          // plain SC_SIZE names no edge and starts nothing.
          if (native_ && !maximized_ && hit != 0) native_->BeginResizeDrag(hit + HTLEFT - 1);
          break;
        case SC_MINIMIZE:
          ShowWindow(SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(SW_MAXIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(SW_RESTORE);
          break;
        case SC_CLOSE:
          // Goes through WM_CLOSE instead of destroying at once, so a window that handles WM_CLOSE
          // keeps its say.
          SendMessage(WM_CLOSE, 0, 0);
          break;
        default:
          break;
      }
      return 0;
    }
    default:
      return 0;
  }
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return platform::SendMessage(hwnd_, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return platform::PostMessage(hwnd_, message, wParam, lParam) ? TRUE : FALSE;
}

// Answers whether the window was visible before the call, not whether the command succeeded.
BOOL CWnd::ShowWindow(int showCommand) {
  pc::AssertUiThread("CWnd::ShowWindow");
  if (hwnd_ == kNoWindow) return FALSE;
  const BOOL wasVisible = visible_ ? TRUE : FALSE;
  const bool show = showCommand != SW_HIDE;
  const HWND self = hwnd_;
  if (show != visible_) {
    // Sent only when visibility changes, and before visible_ does, so the handler still sees the
    // old state.
    SendMessage(WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    // The handler may have destroyed the window and freed the object; only locals are used on this
    // way out.
    if (pc::Lookup(self) == nullptr) return wasVisible;
    visible_ = show;
  }
  switch (showCommand) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      // maximized_ is left as it is, so restoring can return to the maximized state.
      minimized_ = true;
      break;
    case SW_MAXIMIZE:
      maximized_ = true;
      minimized_ = false;
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      // Restoring undoes one step at a time: a window maximized and then minimized comes back
      // maximized, and a second restore returns it to normal size.
      if (minimized_) {
        minimized_ = false;
      } else {
        maximized_ = false;
      }
      break;
    default:
      break;
  }
  if (native_) native_->Show(showCommand);
  return wasVisible;
}

void CWnd::UpdateWindow() {
  if (native_) native_->UpdateNow();
}

void CWnd::Invalidate() {
  if (native_) native_->Invalidate();
}

void CWnd::InvalidateRect(const RECT& rect) {
  if (!native_) return;
  // Clips to the client area: in a 200 by 100 window, {-10, 20, 50, 300} becomes {0, 20, 50, 100},
  // while {250, 0, 300, 50} becomes {250, 0, 200, 50}, which is empty and dropped.
  const RECT r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, rect_.Width()),
               std::min(rect.bottom, rect_.Height())};
  if (!r.IsEmpty()) native_->InvalidateRect(r);
}

BOOL CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  pc::AssertUiThread("CWnd::MoveWindow");
  if (hwnd_ == kNoWindow) return FALSE;
  ApplyGeometry({x, y, x + width, y + height}, false);
  if (repaint && native_) native_->Invalidate();
  return TRUE;
}

void CWnd::ApplyGeometry(const RECT& rect, bool fromNative) {
  const RECT old = rect_;
  // Stored before anything is told of it, so handlers read the new rectangle, and a native window
  // that reports the same one back causes no second round of messages.
  rect_ = rect;
  if (!fromNative && native_) native_->SetGeometry(rect);
  const HWND self = hwnd_;
  if (old.left != rect.left || old.top != rect.top) {
    // Each coordinate travels in 16 bits: -5 is packed as 0xFFFB and GET_X_LPARAM reads it back as
    // -5. Values outside -32768 to 32767 do not survive.
    SendMessage(WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
  }
  if (pc::Lookup(self) == nullptr) return;
  if (old.Width() != rect.Width() || old.Height() != rect.Height()) {
    const WPARAM kind = maximized_ ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessage(WM_SIZE, kind, MAKELPARAM(rect.Width(), rect.Height()));
  }
}

void CWnd::GetWindowRect(RECT* rect) const {
  *rect = rect_;
}

void CWnd::GetClientRect(RECT* rect) const {
  *rect = {0, 0, rect_.Width(), rect_.Height()};
}

// The client area is the whole window, so the offset is just its corner: with left at 300, client
// x 20 is screen x 320.
void CWnd::ClientToScreen(POINT* point) const {
  point->x += rect_.left;
  point->y += rect_.top;
}

void CWnd::ScreenToClient(POINT* point) const {
  point->x -= rect_.left;
  point->y -= rect_.top;
}

void CWnd::SetWindowText(std::string_view text) {
  title_ = std::string(text);
  if (native_) native_->SetTitle(title_);
}

// The owner is held as a handle, so one that has been destroyed gives nullptr and not a stale
// pointer.
CWnd* CWnd::GetParent() const {
  return pc::Lookup(owner_);
}

void CWnd::SetForegroundWindow() {
  // Bringing a window forward never shows it: a window hidden to the tray, or hidden while
  // another one is on show, stays hidden.
  if (native_ && visible_) native_->Activate();
  // A window a modal dialog keeps from input brings that dialog to the front with it, as the
  // desktop does for a disabled owner; otherwise the dialog could end up behind the window and
  // out of the player's reach.
  if (hwnd_ != kNoWindow && !pc::InputAllowed(hwnd_)) {
    CWnd* modal = FromHandle(pc::TopModal());
    if (modal != nullptr && modal != this && modal->IsWindowVisible() && modal->native_) {
      modal->native_->Activate();
    }
  }
}

// Unlike SetForegroundWindow, this does not raise a modal dialog that blocks the window.
void CWnd::SetFocus() {
  if (native_ && visible_) native_->Activate();
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) {
  pc::AssertUiThread("CWnd::SetTimer");
  // 0 reports failure, so a timer whose id is 0 cannot be told from one that was not set.
  if (hwnd_ == kNoWindow) return 0;
  pc::ArmTimer(hwnd_, id, elapseMs);
  return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
  pc::AssertUiThread("CWnd::KillTimer");
  return pc::DisarmTimer(hwnd_, id) ? TRUE : FALSE;
}

void CWnd::SetCapture() {
  // There is one holder for the whole program; the previous one gives up its native capture first.
  if (gCapture != nullptr && gCapture != this) ReleaseCapture();
  gCapture = this;
  if (native_) native_->SetCapture(true);
}

// Static: it releases whichever window holds the mouse, not necessarily the caller's. The holder
// is cleared before the native call, so a nested call finds nobody to release.
void CWnd::ReleaseCapture() {
  CWnd* w = gCapture;
  gCapture = nullptr;
  if (w != nullptr && w->native_) w->native_->SetCapture(false);
}

void CWnd::SetCursor(platform::Cursor cursor) {
  if (native_) native_->SetCursor(cursor);
}

void CWnd::SetTooltip(std::string_view text) {
  if (native_) native_->SetTooltip(text);
}

void CWnd::SetMinTrackSize(SIZE size) {
  if (native_) native_->SetMinSize(size);
}

void CWnd::SetIcon(std::span<const unsigned char> png) {
  if (native_ && !png.empty()) native_->SetIcon(png);
}

void CWnd::UpdateLayeredWindow(cairo_surface_t* image) {
  // Set even when there is no image to push, so GetExStyle reports the window as layered from then
  // on.
  exStyle_ |= WS_EX_LAYERED;
  if (native_ && image != nullptr) native_->PushLayered(image);
}

void CWnd::UpdateLayeredWindow(cairo_surface_t* image, std::span<const RECT> changed) {
  exStyle_ |= WS_EX_LAYERED;
  if (native_ && image != nullptr) native_->PushLayeredParts(image, changed);
}

cairo_t* CWnd::PaintContext() {
  if (paintContext_ != nullptr) return paintContext_;
  // WM_PAINT sent by hand, outside a paint: drawing goes nowhere.
  if (scratchContext_ == nullptr) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    scratchContext_ = cairo_create(s);
    // The context holds its own reference, so the surface lives until the destructor destroys the
    // context.
    cairo_surface_destroy(s);
  }
  return scratchContext_;
}

RECT CPaintDC::PaintRect() const {
  if (cr_ == nullptr) return {};
  double x1, y1, x2, y2;
  cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
  // Rounds outwards so no partly covered pixel is lost: a clip from 10.4 to 20.2 gives 10 to 21.
  return {static_cast<int>(std::floor(x1)), static_cast<int>(std::floor(y1)),
          static_cast<int>(std::ceil(x2)), static_cast<int>(std::ceil(y2))};
}

// Dispatch from the backends.
namespace platform::dispatch {

void Paint(HWND hwnd, cairo_t* cr) {
  CWnd* w = pc::Lookup(hwnd);
  if (w == nullptr) return;
  WndAccess::SetPaintContext(w, cr);
  w->SendMessage(WM_PAINT, 0, 0);
  // The context is lent for this one paint, so the pointer is taken back, unless the handler
  // destroyed the window and perhaps the object with it.
  if (pc::Lookup(hwnd) == w) WndAccess::SetPaintContext(w, nullptr);
}

void Geometry(HWND hwnd, const RECT& screenRect) {
  if (CWnd* w = pc::Lookup(hwnd)) WndAccess::ApplyGeometry(w, screenRect);
}

void State(HWND hwnd, bool minimized, bool maximized) {
  CWnd* w = pc::Lookup(hwnd);
  if (w == nullptr) return;
  // ShowWindow sets these flags itself, so a backend report that merely confirms them sends no
  // WM_SIZE.
  const bool changed = w->IsIconic() != minimized || w->IsZoomed() != maximized;
  WndAccess::SetState(w, minimized, maximized);
  if (!changed) return;
  RECT r;
  w->GetWindowRect(&r);
  // Minimized wins when both flags are set. The size sent along is the last stored one, not that
  // of an icon.
  const WPARAM kind = minimized ? SIZE_MINIMIZED : maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
  w->SendMessage(WM_SIZE, kind, MAKELPARAM(r.Width(), r.Height()));
}

}  // namespace platform::dispatch

// Dialogs.

bool CDialog::Create(std::string_view title, DWORD style, const RECT& rect, CWnd* owner,
                     DWORD exStyle) {
  modal_ = false;
  // The dialog is made once its initialisation has answered; until then a window that goes
  // leaves the object to its creator, as a window refused at WM_CREATE does.
  creating_ = true;
  // Shown only once initialised, so a dialog that fails never flashes up.
  const bool ok = CreateEx(exStyle, title, style & ~WS_VISIBLE, rect, owner) && Initialise();
  creating_ = false;
  if (ok && (style & WS_VISIBLE) != 0) ShowWindow(SW_SHOW);
  return ok;
}

bool CDialog::Initialise() {
  const HWND self = GetSafeHwnd();
  // OnInitDialog may answer TRUE and still have destroyed the window, so the handle decides.
  if (OnInitDialog()) return IsWindow(self);
  if (IsWindow(self)) DestroyWindow();
  return false;
}

int CDialog::DoModal(std::string_view title, DWORD style, const RECT& rect, CWnd* owner,
                     DWORD exStyle) {
  modal_ = true;
  ended_ = false;
  // Stays -1 when the window is destroyed without EndDialog.
  result_ = -1;
  creating_ = true;
  const bool made = CreateEx(exStyle, title, style & ~WS_VISIBLE, rect, owner);
  const HWND self = GetSafeHwnd();
  const HWND ownerHwnd = owner != nullptr ? owner->GetSafeHwnd() : kNoWindow;
  // Pushed before OnInitDialog runs, so the dialog already counts as modal during its
  // initialisation.
  if (made) pc::PushModal(self);
  const bool ok = made && Initialise();
  creating_ = false;
  if (!ok) {
    pc::PopModal(self);
    modal_ = false;
    return -1;
  }
  // OnInitDialog may already have called EndDialog; the dialog is then never shown and the loop's
  // end condition holds from the start.
  if (!ended_ && IsWindow(self)) {
    // A modal dialog takes the keyboard as it comes up.
    ShowWindow(SW_SHOW);
    SetForegroundWindow();
  }
  platform::CurrentBackend().RunModalLoop([&] { return ended_ || !IsWindow(self); });
  // Popped before the owner is activated; otherwise the owner could still count as blocked and
  // SetForegroundWindow would look for the dialog to raise.
  pc::PopModal(self);
  // EndDialog leaves a modal window standing, so it is destroyed here. Members are read
  // afterwards, so the object has to outlive its PostNcDestroy.
  if (IsWindow(self)) DestroyWindow();
  // The owner may have gone while the dialog ran; only a live one comes back to the front, and
  // only when it is on show (bringing a window to the front shows it).
  if (CWnd* back = FromHandle(ownerHwnd); back != nullptr && back->IsWindowVisible()) {
    back->SetForegroundWindow();
  }
  modal_ = false;
  return result_;
}

void CDialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  // A modeless dialog goes at once, perhaps with its object, so nothing below uses a member. A
  // modal one only sets the flags, and Wake lets its loop notice them.
  if (!modal_) DestroyWindow();
  platform::CurrentBackend().Wake();
}

void CDialog::EndOrDestroy(int result) {
  EndDialog(result);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // Only keys addressed to the dialog itself count; Return in a window below it passes through.
  // OnOK and OnCancel may free the object, so each branch returns straight away.
  if (msg->message == WM_KEYDOWN && msg->hwnd == GetSafeHwnd()) {
    if (msg->wParam == VK_RETURN) {
      OnOK();
      return TRUE;
    }
    if (msg->wParam == VK_ESCAPE) {
      OnCancel();
      return TRUE;
    }
  }
  return FALSE;
}
