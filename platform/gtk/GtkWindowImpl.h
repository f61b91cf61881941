// A native window of the GTK backend: a GtkWindow holding the window's own drawing area and an
// overlay for its browser views. Its events become messages of the platform's dispatch.
#pragma once

#include <gtk/gtk.h>

#include <unordered_map>
#include <vector>

#include "platform/Backend.h"

namespace platform::gtk {

class GtkWindowImpl;

// The native windows by handle: owners are looked up here, and a window leaves when it goes.
class GtkWindows {
 public:
  ~GtkWindows();
  void Add(HWND hwnd, GtkWindowImpl* window) { windows_[hwnd] = window; }
  void Forget(HWND hwnd);
  GtkWindowImpl* Find(HWND hwnd) const {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second;
  }
  // The windows whose owner is `owner`.
  std::vector<GtkWindowImpl*> OwnedBy(HWND owner) const;
  // `hwnd` has parts marked for painting: they are painted when the message loop has handled
  // what is queued (PaintMarked), or at the toolkit's redraw priority when marked elsewhere.
  void MarkForPaint(HWND hwnd);
  // Paints what the windows have marked.
  void PaintMarked();
  // A window has gone: once the loop is idle, the X shared memory the drawing library keeps
  // for its uploads and no longer uses is given back (ReleaseDrawingPools).
  void ReleaseDrawingPoolsSoon();
  static void ReleaseDrawingPools();

 private:
  std::unordered_map<HWND, GtkWindowImpl*> windows_;
  std::vector<HWND> marked_;
  guint paintIdle_ = 0;
  guint releaseIdle_ = 0;
};

class GtkWindowImpl : public NativeWindow {
 public:
  GtkWindowImpl(GtkWindows* registry, HWND hwnd, const WindowParams& params);
  ~GtkWindowImpl() override;

  void SetTitle(std::string_view title) override {
    gtk_window_set_title(window_, std::string(title).c_str());
  }
  void SetGeometry(const RECT& r) override {
    placed_ = r;
    placePending_ = true;
    gtk_window_move(window_, r.left, r.top);
    gtk_window_resize(window_, std::max(1, r.Width()), std::max(1, r.Height()));
  }
  void Show(int cmd) override;
  void Invalidate() override { gtk_widget_queue_draw(GTK_WIDGET(window_)); }
  void InvalidateRect(const RECT& r) override;
  void UpdateNow() override { gtk_widget_queue_draw(GTK_WIDGET(window_)); }
  void PushLayered(cairo_surface_t* image) override;
  void PushLayeredParts(cairo_surface_t* image, std::span<const RECT> parts) override;
  void SetIcon(std::span<const unsigned char> png) override;
  void SetCursor(Cursor cursor) override;
  void BeginMoveDrag() override;
  void BeginResizeDrag(int hitCode) override;
  void SetCapture(bool) override {}
  void Activate() override;
  void SetTooltip(std::string_view text) override {
    gtk_widget_set_tooltip_text(area_, text.empty() ? nullptr : std::string(text).c_str());
  }
  void SetMinSize(SIZE size) override {
    GdkGeometry hints{};
    hints.min_width = size.cx;
    hints.min_height = size.cy;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }

  // Paints the parts marked since the last paint of them, at once.
  void PaintMarked();

  GtkWindow* window() const { return window_; }
  GtkOverlay* overlay() const { return overlay_; }
  HWND hwnd() const { return hwnd_; }
  HWND owner() const { return owner_; }

 private:
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, gpointer self);
  static gboolean OnMap(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnState(GtkWidget*, GdkEventWindowState* e, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer self);
  static gboolean OnButton(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self);
  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer self);
  // Clips `cr` to what the window itself shows of the damage: the browser views on show cover
  // their rectangles (a window clips its children out of its own paint). False when nothing is
  // left to paint.
  bool ClipToOwnPart(cairo_t* cr);
  // Takes the browser views on show out of `region` (window coordinates): they cover their
  // rectangles. Answers whether any view is on show.
  bool SubtractViews(cairo_region_t* region);
  // Whether a marked part (window coordinates) can be painted straight onto the window: it is
  // on show as a normally painted window, with nothing held back, takes the frame's pixels, and
  // no window it owns is on show over the part.
  bool PaintsDirectly(const cairo_region_t* part);
  // Whether this window, on show, may lie over `part` of its owner's window (coordinates of
  // that window); true wherever a place is not known.
  bool MayCover(const GtkWindowImpl& owner, const cairo_region_t* part) const;
  // Fills the paint's clip black, then has the window paint it.
  void PaintOwnPart(cairo_t* cr);
  // Whether the window's X drawable takes the frame's pixels as they are (32 bits a pixel in
  // the server's byte order, red, green and blue where cairo keeps them); asked once.
  bool TakesFramePixels(GdkWindow* gw);
  // Copies `region` of the frame, whose first pixel lies at (`x`, `y`) of the window, onto it.
  void PutFrame(GdkWindow* gw, int x, int y, const cairo_region_t* region);
  void DropDrawableState();
  static void OnUnrealize(GtkWidget*, gpointer self);
  bool PointerStart(int* button, int* rootX, int* rootY, guint32* time);
  // Puts the windows this one owns back on screen above it, once it is on show.
  void BringUpOwned();
  // A window whose page views reveal it when drawn is mapped invisible (an empty shape: the
  // engine paints only a view on show) and takes its shape back once they have drawn.
  void HoldUntilDrawn();
  void StopHolding();

  GtkWindows* registry_;
  HWND hwnd_;
  HWND owner_;
  int pendingShow_ = SW_HIDE;  // shown while its owner was hidden: waits for the owner
  // Where the program last put the window, and whether the desktop has yet to show it there.
  RECT placed_{};
  bool placePending_ = false;
  // Where the desktop last reported the window (screen coordinates), empty before that.
  RECT seen_{};
  // Minimised by the program or the desktop, and not brought back since.
  bool minimised_ = false;
  // Hidden while maximised: maximised again once on show.
  bool remaximise_ = false;
  GtkWindow* window_;
  GtkOverlay* overlay_;
  GtkWidget* area_;
  cairo_surface_t* layered_ = nullptr;
  int shapeWidth_ = 0;
  int shapeHeight_ = 0;
  GCancellable* holding_ = nullptr;   // mapped invisible until its views have drawn
  cairo_region_t* marked_ = nullptr;  // parts to paint at once, outside the toolkit's frames
  cairo_surface_t* frame_ = nullptr;  // a marked part composed before it goes to the window
  int framePixels_ = -1;              // TakesFramePixels: -1 not asked yet, else 0 or 1
  void* gc_ = nullptr;                // the X graphics context the frames are put with
};

// A modal message box over `owner` (or none); answers IDOK, IDCANCEL, IDYES or IDNO.
int RunMessageBox(GtkWindow* owner, const MessageBoxRequest& request);
// A message box that blocks nothing: shown at once, gone when the player answers it.
void ShowModelessMessageBox(const MessageBoxRequest& request);

}  // namespace platform::gtk
