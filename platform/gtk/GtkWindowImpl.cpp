#include "platform/gtk/GtkWindowImpl.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/Core.h"
#include "platform/Dispatch.h"
#include "platform/gtk/GtkKeys.h"
#include "platform/gtk/GtkWebView.h"

namespace platform::gtk {

std::vector<GtkWindowImpl*> GtkWindows::OwnedBy(HWND owner) const {
  std::vector<GtkWindowImpl*> out;
  for (const auto& [hwnd, window] : windows_) {
    if (window->owner() == owner) out.push_back(window);
  }
  // In the order they were made (handles grow), so they come up stacked as they were.
  std::sort(out.begin(), out.end(),
            [](const GtkWindowImpl* a, const GtkWindowImpl* b) { return a->hwnd() < b->hwnd(); });
  return out;
}

GtkWindows::~GtkWindows() {
  if (paintIdle_ != 0) g_source_remove(paintIdle_);
  if (releaseIdle_ != 0) g_source_remove(releaseIdle_);
}

void GtkWindows::ReleaseDrawingPoolsSoon() {
  if (releaseIdle_ != 0) return;
  releaseIdle_ = g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<GtkWindows*>(data);
        self->releaseIdle_ = 0;
        ReleaseDrawingPools();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void GtkWindows::ReleaseDrawingPools() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  // The drawing library hands its uploads to the X server through shared-memory pools, each
  // sized for the image that made it (a game page's: 64 MB, resident wherever an upload has
  // been), and lets a pool go only when it finds it empty as it frees an upload the server has
  // already taken. Uploads are freed late, as the next one is made, so the game's pool goes on
  // serving the launcher after the game and is never seen empty. Once the server has taken
  // everything sent, an image made and freed at once is the last thing in its pool: freeing it
  // lets that pool, and every other one left empty, go. The next upload makes a pool of its own
  // size.
  gdk_display_sync(display);
  cairo_surface_t* probe =
      gdk_window_create_similar_image_surface(nullptr, CAIRO_FORMAT_ARGB32, 64, 64, 1);
  if (probe != nullptr) cairo_surface_destroy(probe);
}

void GtkWindows::Forget(HWND hwnd) {
  windows_.erase(hwnd);
  std::erase(marked_, hwnd);
}

void GtkWindows::MarkForPaint(HWND hwnd) {
  if (std::find(marked_.begin(), marked_.end(), hwnd) == marked_.end()) marked_.push_back(hwnd);
  if (paintIdle_ != 0) return;
  paintIdle_ = g_idle_add_full(
      GDK_PRIORITY_REDRAW,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<GtkWindows*>(data);
        self->paintIdle_ = 0;
        self->PaintMarked();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void GtkWindows::PaintMarked() {
  if (paintIdle_ != 0) {
    g_source_remove(paintIdle_);
    paintIdle_ = 0;
  }
  // A paint may mark parts again (they wait for the next round) or end windows (looked up
  // each time).
  const std::vector<HWND> marked = std::exchange(marked_, {});
  for (HWND hwnd : marked) {
    if (GtkWindowImpl* window = Find(hwnd)) window->PaintMarked();
  }
}

GtkWindowImpl::GtkWindowImpl(GtkWindows* registry, HWND hwnd, const WindowParams& params)
    : registry_(registry), hwnd_(hwnd), owner_(params.owner) {
  registry_->Add(hwnd_, this);
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref_sink(window_);
  // Every window of the program draws its own frame.
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_title(window_, params.title.c_str());
  if ((params.exStyle & WS_EX_TOOLWINDOW) != 0) {
    gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_skip_taskbar_hint(window_, TRUE);
  }
  if (GtkWindowImpl* owner = registry_->Find(params.owner)) {
    gtk_window_set_transient_for(window_, owner->window());
  }
  gtk_window_set_default_size(window_, std::max(1, params.rect.Width()),
                              std::max(1, params.rect.Height()));
  gtk_window_move(window_, params.rect.left, params.rect.top);

  // Any window may become a per-pixel-alpha one at its first layered paint, and the visual can
  // only be chosen before the window is realised, so every window gets the RGBA visual; those
  // that paint normally start from an opaque background.
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) {
    gtk_widget_set_visual(GTK_WIDGET(window_), rgba);
  }
  gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);

  GtkWidget* overlay = gtk_overlay_new();
  overlay_ = GTK_OVERLAY(overlay);
  // Browser views sit on top of the window's own drawing, each in its rectangle.
  g_signal_connect(overlay, "get-child-position", G_CALLBACK(PlaceBrowserView), nullptr);
  area_ = gtk_drawing_area_new();
  gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                   GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
  gtk_container_add(GTK_CONTAINER(overlay), area_);
  gtk_container_add(GTK_CONTAINER(window_), overlay);
  gtk_widget_set_can_focus(GTK_WIDGET(window_), TRUE);

  g_signal_connect(window_, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(OnMap), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnState), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "unrealize", G_CALLBACK(OnUnrealize), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(OnKey), this);
  g_signal_connect(area_, "button-press-event", G_CALLBACK(OnButton), this);
  g_signal_connect(area_, "button-release-event", G_CALLBACK(OnButton), this);
  g_signal_connect(area_, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(area_, "leave-notify-event", G_CALLBACK(OnLeave), this);
  gtk_widget_show_all(overlay);
}

GtkWindowImpl::~GtkWindowImpl() {
  StopHolding();
  registry_->Forget(hwnd_);
  if (marked_ != nullptr) cairo_region_destroy(marked_);
  DropDrawableState();
  if (frame_ != nullptr) cairo_surface_destroy(frame_);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(area_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(window_);
  if (layered_ != nullptr) cairo_surface_destroy(layered_);
  registry_->ReleaseDrawingPoolsSoon();
}

void GtkWindowImpl::Show(int cmd) {
  GtkWidget* w = GTK_WIDGET(window_);
  const bool wasVisible = gtk_widget_get_visible(w);
  pendingShow_ = SW_HIDE;
  if (cmd != SW_HIDE) {
    // A window the program owns comes up on screen after its owner, never before: the window
    // manager keeps a transient window above its parent only when the parent is on show as the
    // transient maps, and a page shown just before its launcher comes back would otherwise end
    // up below it.
    // A modal dialog is the exception: it is what the player answers now, so it comes up even
    // while its owner is hidden (the settings dialog from the tray, the launcher hidden to it).
    GtkWindowImpl* owner = registry_->Find(owner_);
    if (owner != nullptr && !gtk_widget_get_visible(GTK_WIDGET(owner->window_)) &&
        platform::core::TopModal() != hwnd_) {
      pendingShow_ = cmd;
      return;
    }
  }
  switch (cmd) {
    case SW_HIDE: {
      GdkWindow* gw = gtk_widget_get_window(w);
      remaximise_ = wasVisible && gw != nullptr &&
                    (gdk_window_get_state(gw) & GDK_WINDOW_STATE_MAXIMIZED) != 0;
      StopHolding();
      gtk_widget_hide(w);
      break;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      minimised_ = true;
      gtk_widget_show(w);
      gtk_window_iconify(window_);
      break;
    case SW_MAXIMIZE:
      gtk_window_maximize(window_);
      gtk_widget_show(w);
      break;
    case SW_RESTORE:
      // A minimised window comes back as it was before (a maximised one stays maximised); only
      // a window that is not minimised leaves its maximised state.
      if (minimised_) {
        minimised_ = false;
        gtk_window_deiconify(window_);
      } else {
        remaximise_ = false;
        gtk_window_unmaximize(window_);
      }
      gtk_widget_show(w);
      break;
    default:
      if (!wasVisible) HoldUntilDrawn();
      gtk_widget_show(w);
      break;
  }
  if (cmd != SW_HIDE && !wasVisible) BringUpOwned();
}

void GtkWindowImpl::HoldUntilDrawn() {
  StopHolding();
  holding_ = g_cancellable_new();
  if (!AwaitViewsDrawn(overlay_, holding_, [this] { StopHolding(); })) {
    g_clear_object(&holding_);
    return;
  }
  // Mapped, so that its views render, but with nothing of it on screen (no compositor needed).
  cairo_region_t* none = cairo_region_create();
  gtk_widget_shape_combine_region(GTK_WIDGET(window_), none);
  cairo_region_destroy(none);
}

void GtkWindowImpl::StopHolding() {
  if (holding_ == nullptr) return;
  g_cancellable_cancel(holding_);
  g_clear_object(&holding_);
  gtk_widget_shape_combine_region(GTK_WIDGET(window_), nullptr);
}

void GtkWindowImpl::BringUpOwned() {
  for (GtkWindowImpl* owned : registry_->OwnedBy(hwnd_)) {
    GtkWidget* widget = GTK_WIDGET(owned->window_);
    if (owned->pendingShow_ != SW_HIDE) {
      owned->Show(owned->pendingShow_);
    } else if (gtk_widget_get_visible(widget)) {
      // It stayed on show while its owner was away, and the window manager let go of their
      // relation then; mapped again, it is the owner's transient once more.
      owned->StopHolding();
      gtk_widget_hide(widget);
      owned->HoldUntilDrawn();
      gtk_widget_show(widget);
    }
  }
}

void GtkWindowImpl::Activate() {
  // Presenting a window maps it; a window that is meant to be hidden stays hidden.
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  gtk_window_present(window_);
}

void GtkWindowImpl::PushLayered(cairo_surface_t* image) {
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  if (layered_ == nullptr || cairo_image_surface_get_width(layered_) != width ||
      cairo_image_surface_get_height(layered_) != height) {
    if (layered_ != nullptr) cairo_surface_destroy(layered_);
    layered_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  }
  cairo_t* cr = cairo_create(layered_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Fully transparent pixels let the pointer through, as they do for a layered window; the
  // silhouette is taken once per image size.
  if (width != shapeWidth_ || height != shapeHeight_) {
    cairo_region_t* region = gdk_cairo_region_create_from_surface(layered_);
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), region);
    cairo_region_destroy(region);
    shapeWidth_ = width;
    shapeHeight_ = height;
  }
  gtk_widget_queue_draw(GTK_WIDGET(window_));
}

void GtkWindowImpl::PushLayeredParts(cairo_surface_t* image, std::span<const RECT> parts) {
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  if (layered_ == nullptr || cairo_image_surface_get_width(layered_) != width ||
      cairo_image_surface_get_height(layered_) != height) {
    PushLayered(image);
    return;
  }
  // The rest of the window image is as pushed last: only the parts are copied and redrawn.
  cairo_t* cr = cairo_create(layered_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, image, 0, 0);
  for (const RECT& r : parts) {
    if (r.IsEmpty()) continue;
    cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
  }
  cairo_fill(cr);
  cairo_destroy(cr);
  for (const RECT& r : parts) {
    if (r.IsEmpty()) continue;
    gtk_widget_queue_draw_area(GTK_WIDGET(window_), r.left, r.top, r.Width(), r.Height());
  }
}

void GtkWindowImpl::SetIcon(std::span<const unsigned char> png) {
  GInputStream* in =
      g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
  g_object_unref(in);
  if (pixbuf == nullptr) return;
  gtk_window_set_icon(window_, pixbuf);
  g_object_unref(pixbuf);
}

void GtkWindowImpl::SetCursor(Cursor cursor) {
  const char* name = "default";
  switch (cursor) {
    case Cursor::kArrow:
      name = "default";
      break;
    case Cursor::kHand:
      name = "pointer";
      break;
    case Cursor::kSizeWE:
      name = "ew-resize";
      break;
    case Cursor::kSizeNS:
      name = "ns-resize";
      break;
    case Cursor::kSizeNWSE:
      name = "nwse-resize";
      break;
    case Cursor::kSizeNESW:
      name = "nesw-resize";
      break;
  }
  GdkWindow* gw = gtk_widget_get_window(area_);
  if (gw == nullptr) return;
  GdkCursor* c = gdk_cursor_new_from_name(gdk_window_get_display(gw), name);
  gdk_window_set_cursor(gw, c);
  if (c != nullptr) g_object_unref(c);
}

bool GtkWindowImpl::PointerStart(int* button, int* rootX, int* rootY, guint32* time) {
  GdkEvent* e = gtk_get_current_event();
  if (e != nullptr && (e->type == GDK_BUTTON_PRESS || e->type == GDK_2BUTTON_PRESS)) {
    *button = static_cast<int>(e->button.button);
    *rootX = static_cast<int>(e->button.x_root);
    *rootY = static_cast<int>(e->button.y_root);
    *time = e->button.time;
    gdk_event_free(e);
    return true;
  }
  if (e != nullptr) gdk_event_free(e);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return false;
  gdk_device_get_position(pointer, nullptr, rootX, rootY);
  *button = 1;
  *time = GDK_CURRENT_TIME;
  return true;
}

void GtkWindowImpl::BeginMoveDrag() {
  // From here the player places the window.
  placePending_ = false;
  int button, x, y;
  guint32 time;
  if (PointerStart(&button, &x, &y, &time)) gtk_window_begin_move_drag(window_, button, x, y, time);
}

void GtkWindowImpl::BeginResizeDrag(int hit) {
  GdkWindowEdge edge;
  switch (hit) {
    case HTLEFT:
      edge = GDK_WINDOW_EDGE_WEST;
      break;
    case HTRIGHT:
      edge = GDK_WINDOW_EDGE_EAST;
      break;
    case HTTOP:
      edge = GDK_WINDOW_EDGE_NORTH;
      break;
    case HTBOTTOM:
      edge = GDK_WINDOW_EDGE_SOUTH;
      break;
    case HTTOPLEFT:
      edge = GDK_WINDOW_EDGE_NORTH_WEST;
      break;
    case HTTOPRIGHT:
      edge = GDK_WINDOW_EDGE_NORTH_EAST;
      break;
    case HTBOTTOMLEFT:
      edge = GDK_WINDOW_EDGE_SOUTH_WEST;
      break;
    case HTBOTTOMRIGHT:
      edge = GDK_WINDOW_EDGE_SOUTH_EAST;
      break;
    default:
      return;
  }
  int button, x, y;
  guint32 time;
  if (PointerStart(&button, &x, &y, &time)) {
    gtk_window_begin_resize_drag(window_, edge, button, x, y, time);
  }
}

gboolean GtkWindowImpl::OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
  if (self->layered_ != nullptr) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, self->layered_, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return FALSE;  // children (browser views) draw on top
  }
  cairo_save(cr);
  if (self->ClipToOwnPart(cr)) self->PaintOwnPart(cr);
  cairo_restore(cr);
  return FALSE;
}

void GtkWindowImpl::PaintOwnPart(cairo_t* cr) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  dispatch::Paint(hwnd_, cr);
}

bool GtkWindowImpl::PaintsDirectly(const cairo_region_t* part) {
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkWindow* gw = gtk_widget_get_window(widget);
  if (layered_ != nullptr || holding_ != nullptr || gw == nullptr ||
      !gtk_widget_get_mapped(widget) || !gdk_window_is_viewable(gw) ||
      (gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED) != 0 || !TakesFramePixels(gw)) {
    return false;
  }
  // Where a window it owns is on show over it (a panel, a dialog), the toolkit paints it: a
  // page panel that comes up over a window painted this way was seen to show black for a moment
  // before its page. The parts no such window lies over (the caption's animations beside a
  // chat panel in the middle) go on being painted directly: through the toolkit, each banner
  // step would cost a whole frame of the window.
  return std::ranges::none_of(registry_->OwnedBy(hwnd_), [&](GtkWindowImpl* owned) {
    return gtk_widget_get_mapped(GTK_WIDGET(owned->window())) && owned->MayCover(*this, part);
  });
}

bool GtkWindowImpl::MayCover(const GtkWindowImpl& owner, const cairo_region_t* part) const {
  if (owner.seen_.IsEmpty()) return true;
  // Where the program last put it and where the desktop last showed it: while it moves, it is
  // somewhere between the two as far as this side knows.
  bool known = false;
  for (const RECT& r : {placed_, seen_}) {
    if (r.IsEmpty()) continue;
    known = true;
    const cairo_rectangle_int_t box{r.left - owner.seen_.left, r.top - owner.seen_.top, r.Width(),
                                    r.Height()};
    if (cairo_region_contains_rectangle(part, &box) != CAIRO_REGION_OVERLAP_OUT) return true;
  }
  return !known;
}

void GtkWindowImpl::InvalidateRect(const RECT& r) {
  const cairo_rectangle_int_t box{r.left, r.top, r.Width(), r.Height()};
  cairo_region_t* part = cairo_region_create_rectangle(&box);
  const bool direct = PaintsDirectly(part);
  cairo_region_destroy(part);
  if (!direct) {
    gtk_widget_queue_draw_area(GTK_WIDGET(window_), r.left, r.top, r.Width(), r.Height());
    return;
  }
  // A part of a window on show is painted as soon as the queued messages are handled, straight
  // into the window: the toolkit's frame cycle (layout, the frame clock's phases, every widget
  // asked to draw) would cost many times the few pixels of an animation step.
  if (marked_ == nullptr) marked_ = cairo_region_create();
  cairo_region_union_rectangle(marked_, &box);
  registry_->MarkForPaint(hwnd_);
}

void GtkWindowImpl::PaintMarked() {
  cairo_region_t* region = std::exchange(marked_, nullptr);
  if (region == nullptr) return;
  GtkWidget* widget = GTK_WIDGET(window_);
  if (!PaintsDirectly(region)) {
    // It went off screen, became layered or has a window of its own over the part meanwhile:
    // the toolkit paints it.
    gtk_widget_queue_draw_region(widget, region);
    cairo_region_destroy(region);
    return;
  }
  GdkWindow* gw = gtk_widget_get_window(widget);
  const cairo_rectangle_int_t all{0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw)};
  cairo_region_intersect_rectangle(region, &all);
  // Never over a view: it shows its page there.
  SubtractViews(region);
  if (cairo_region_is_empty(region)) {
    cairo_region_destroy(region);
    return;
  }
  // The part is composed off screen (black, then the window's paint) and goes to the window in
  // one copy, so nothing half-drawn ever shows.
  cairo_rectangle_int_t box;
  cairo_region_get_extents(region, &box);
  if (frame_ == nullptr || cairo_image_surface_get_width(frame_) < box.width ||
      cairo_image_surface_get_height(frame_) < box.height) {
    if (frame_ != nullptr) cairo_surface_destroy(frame_);
    frame_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width, box.height);
  }
  cairo_t* cr = cairo_create(frame_);
  cairo_translate(cr, -box.x, -box.y);
  gdk_cairo_region(cr, region);
  cairo_clip(cr);
  GtkWindows* registry = registry_;
  const HWND hwnd = hwnd_;
  PaintOwnPart(cr);
  cairo_destroy(cr);
  if (registry->Find(hwnd) != this) {
    // The paint ended the window.
    cairo_region_destroy(region);
    return;
  }
  cairo_surface_flush(frame_);
  if (gtk_widget_get_window(widget) == gw) PutFrame(gw, box.x, box.y, region);
  cairo_region_destroy(region);
  // Big parts (a window shown at full size) are not kept.
  if (static_cast<int64_t>(box.width) * box.height > 256 * 1024) {
    cairo_surface_destroy(frame_);
    frame_ = nullptr;
  }
}

bool GtkWindowImpl::TakesFramePixels(GdkWindow* gw) {
  if (framePixels_ >= 0) return framePixels_ == 1;
  framePixels_ = 0;
  if (!GDK_IS_X11_WINDOW(gw)) return false;
  Display* display = GDK_WINDOW_XDISPLAY(gw);
  GdkVisual* visual = gdk_window_get_visual(gw);
  const int depth = gdk_visual_get_depth(visual);
  guint32 red = 0, green = 0, blue = 0;
  gdk_visual_get_red_pixel_details(visual, &red, nullptr, nullptr);
  gdk_visual_get_green_pixel_details(visual, &green, nullptr, nullptr);
  gdk_visual_get_blue_pixel_details(visual, &blue, nullptr, nullptr);
  // cairo keeps a pixel as one 32-bit word, 0xAARRGGBB, in the machine's byte order.
  const uint32_t probe = 1;
  const bool littleEndian = *reinterpret_cast<const unsigned char*>(&probe) == 1;
  if ((depth != 24 && depth != 32) || red != 0xFF0000 || green != 0xFF00 || blue != 0xFF ||
      ImageByteOrder(display) != (littleEndian ? LSBFirst : MSBFirst)) {
    return false;
  }
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth && formats[i].bits_per_pixel == 32) framePixels_ = 1;
  }
  if (formats != nullptr) XFree(formats);
  return framePixels_ == 1;
}

void GtkWindowImpl::PutFrame(GdkWindow* gw, int x, int y, const cairo_region_t* region) {
  Display* display = GDK_WINDOW_XDISPLAY(gw);
  const Window drawable = GDK_WINDOW_XID(gw);
  if (gc_ == nullptr) gc_ = XCreateGC(display, drawable, 0, nullptr);
  GdkVisual* visual = gdk_window_get_visual(gw);
  XImage* image =
      XCreateImage(display, GDK_VISUAL_XVISUAL(visual), gdk_visual_get_depth(visual), ZPixmap, 0,
                   reinterpret_cast<char*>(cairo_image_surface_get_data(frame_)),
                   cairo_image_surface_get_width(frame_), cairo_image_surface_get_height(frame_),
                   32, cairo_image_surface_get_stride(frame_));
  if (image == nullptr) return;
  // A plain copy: the few kilobytes of a part cost less than a shared-memory round.
  for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    XPutImage(display, drawable, static_cast<GC>(gc_), image, r.x - x, r.y - y, r.x, r.y,
              static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
  }
  image->data = nullptr;  // the frame's pixels stay the frame's
  XDestroyImage(image);
}

void GtkWindowImpl::DropDrawableState() {
  if (gc_ == nullptr) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  if (GDK_IS_X11_DISPLAY(display)) XFreeGC(GDK_DISPLAY_XDISPLAY(display), static_cast<GC>(gc_));
  gc_ = nullptr;
}

void GtkWindowImpl::OnUnrealize(GtkWidget*, gpointer data) {
  static_cast<GtkWindowImpl*>(data)->DropDrawableState();
}

bool GtkWindowImpl::ClipToOwnPart(cairo_t* cr) {
  cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
  if (clip->status != CAIRO_STATUS_SUCCESS) {
    // Not a set of rectangles: paint all of it.
    cairo_rectangle_list_destroy(clip);
    return true;
  }
  cairo_region_t* own = cairo_region_create();
  for (int i = 0; i < clip->num_rectangles; ++i) {
    const cairo_rectangle_t& r = clip->rectangles[i];
    const int x = static_cast<int>(std::floor(r.x));
    const int y = static_cast<int>(std::floor(r.y));
    const cairo_rectangle_int_t box{x, y, static_cast<int>(std::ceil(r.x + r.width)) - x,
                                    static_cast<int>(std::ceil(r.y + r.height)) - y};
    cairo_region_union_rectangle(own, &box);
  }
  cairo_rectangle_list_destroy(clip);
  const bool covered = SubtractViews(own);
  const int left = cairo_region_num_rectangles(own);
  if (left > 0 && covered) {
    cairo_new_path(cr);
    for (int i = 0; i < left; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(own, i, &r);
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
  }
  cairo_region_destroy(own);
  return left > 0;
}

bool GtkWindowImpl::SubtractViews(cairo_region_t* region) {
  bool covered = false;
  GList* children = gtk_container_get_children(GTK_CONTAINER(overlay_));
  for (GList* l = children; l != nullptr; l = l->next) {
    auto* child = GTK_WIDGET(l->data);
    // Everything in the overlay but the drawing area is a browser view, opaque once mapped.
    if (child == area_ || !gtk_widget_get_mapped(child)) continue;
    // The overlay gives each view a native window of its own; its allocation is relative to
    // that, so the view's place comes from the translation to the window.
    GtkAllocation a;
    gtk_widget_get_allocation(child, &a);
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(child, GTK_WIDGET(window_), 0, 0, &x, &y)) continue;
    const cairo_rectangle_int_t box{x, y, a.width, a.height};
    cairo_region_subtract_rectangle(region, &box);
    covered = true;
  }
  g_list_free(children);
  return covered;
}

gboolean GtkWindowImpl::OnConfigure(GtkWidget*, GdkEventConfigure* e, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
  int x = e->x, y = e->y;
  gtk_window_get_position(self->window_, &x, &y);
  if (x == self->placed_.left && y == self->placed_.top) self->placePending_ = false;
  self->seen_ = {x, y, x + e->width, y + e->height};
  dispatch::Geometry(self->hwnd_, self->seen_);
  return FALSE;
}

gboolean GtkWindowImpl::OnMap(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
  // A maximised window that was hidden comes back maximised. The toolkit asks for that as it
  // maps the window, but a window manager still forgetting the window from its hiding may drop
  // the request (it clears the window's state as it lets go of it); asked again once the window
  // is on show, it keeps it.
  if (self->remaximise_) {
    self->remaximise_ = false;
    gtk_window_maximize(self->window_);
  }
  // While a window is being mapped the desktop may report a place it never ends up at (before it
  // takes the window into its frame), and may put the window where an earlier request had it.
  // Once on show, an owned window goes where the program last put it, and the program learns
  // where each window really is.
  int x = 0, y = 0;
  gtk_window_get_position(self->window_, &x, &y);
  // Only windows that lie over their owner are put back; a top-level window may be maximised
  // on the way.
  if (self->owner_ != kNoWindow && self->placePending_ &&
      (x != self->placed_.left || y != self->placed_.top)) {
    gtk_window_move(self->window_, self->placed_.left, self->placed_.top);
    return FALSE;
  }
  int w = 0, h = 0;
  gtk_window_get_size(self->window_, &w, &h);
  self->seen_ = {x, y, x + w, y + h};
  dispatch::Geometry(self->hwnd_, self->seen_);
  return FALSE;
}

gboolean GtkWindowImpl::OnState(GtkWidget*, GdkEventWindowState* e, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
  // The desktop may minimise or bring back the window too (its taskbar, the window manager).
  if ((e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0) {
    self->minimised_ = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  }
  dispatch::State(self->hwnd_, (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0,
                  (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0);
  return FALSE;
}

gboolean GtkWindowImpl::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  dispatch::CloseRequest(static_cast<GtkWindowImpl*>(data)->hwnd_);
  return TRUE;  // the window decides; it destroys itself when it agrees
}

gboolean GtkWindowImpl::OnKey(GtkWidget*, GdkEventKey* e, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
  const UINT vk = VirtualKeyFromGdk(e->keyval);
  if (vk == 0) return FALSE;
  const bool alt = (e->state & GDK_MOD1_MASK) != 0;
  const bool press = e->type == GDK_KEY_PRESS;
  // Alt combinations and F10 are system keys.
  const bool sys = alt || vk == VK_F10;
  const UINT message = press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  LPARAM lp = 1 | (static_cast<LPARAM>(e->hardware_keycode & 0xFF) << 16);
  if (alt) lp |= LPARAM{1} << 29;
  // The event's state is the modifiers held before it; a modifier key's own press or release
  // changes that.
  UINT modifiers = 0;
  if ((e->state & GDK_SHIFT_MASK) != 0) modifiers |= MOD_SHIFT;
  if ((e->state & GDK_CONTROL_MASK) != 0) modifiers |= MOD_CONTROL;
  if (alt) modifiers |= MOD_ALT;
  const UINT own = vk == VK_SHIFT     ? MOD_SHIFT
                   : vk == VK_CONTROL ? MOD_CONTROL
                   : vk == VK_MENU    ? MOD_ALT
                                      : 0;
  modifiers = press ? (modifiers | own) : (modifiers & ~own);
  dispatch::SetKeyModifiers(modifiers);
  return dispatch::Input({self->hwnd_, message, vk, lp}) ? TRUE : FALSE;
}

gboolean GtkWindowImpl::OnButton(GtkWidget*, GdkEventButton* e, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
  const POINT p{static_cast<int>(e->x), static_cast<int>(e->y)};
  WPARAM keys = 0;
  if ((e->state & GDK_SHIFT_MASK) != 0) keys |= MK_SHIFT;
  if ((e->state & GDK_CONTROL_MASK) != 0) keys |= MK_CONTROL;
  if (e->type == GDK_3BUTTON_PRESS) return TRUE;
  const bool press = e->type == GDK_BUTTON_PRESS || e->type == GDK_2BUTTON_PRESS;
  if (e->button == 1) {
    if (press) {
      dispatch::LeftButtonDown(self->hwnd_, p, keys, e->type == GDK_2BUTTON_PRESS);
    } else {
      dispatch::Input({self->hwnd_, WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y)});
    }
  } else if (e->button == 3 && e->type != GDK_2BUTTON_PRESS) {
    dispatch::Input(
        {self->hwnd_, press ? WM_RBUTTONDOWN : WM_RBUTTONUP, keys, MAKELPARAM(p.x, p.y)});
  }
  return TRUE;
}

gboolean GtkWindowImpl::OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
  WPARAM keys = 0;
  if ((e->state & GDK_BUTTON1_MASK) != 0) keys |= MK_LBUTTON;
  dispatch::Input({self->hwnd_, WM_MOUSEMOVE, keys,
                   MAKELPARAM(static_cast<int>(e->x), static_cast<int>(e->y))});
  return TRUE;
}

gboolean GtkWindowImpl::OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer data) {
  if (e->mode != GDK_CROSSING_NORMAL) return FALSE;
  dispatch::Input({static_cast<GtkWindowImpl*>(data)->hwnd_, WM_MOUSELEAVE, 0, 0});
  return FALSE;
}

namespace {

// The kind of box for its MB_ICON* type, and the icon it carries, from the desktop's icon
// theme; a box of no type has none.
struct MessageBoxKind {
  GtkMessageType type;
  const char* icon;
};
MessageBoxKind KindOfMessageBox(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
      return {GTK_MESSAGE_ERROR, "dialog-error"};
    case MB_ICONQUESTION:
      return {GTK_MESSAGE_QUESTION, "dialog-question"};
    case MB_ICONWARNING:
      return {GTK_MESSAGE_WARNING, "dialog-warning"};
    case MB_ICONINFORMATION:
      return {GTK_MESSAGE_INFO, "dialog-information"};
    default:
      return {GTK_MESSAGE_OTHER, nullptr};
  }
}

// The narrowest a box may be so that the window manager's title bar shows its caption whole:
// the caption in a bold face of the desktop's font (title bars use bold, at most that size),
// and beside it the bar's own parts, the window's icon and up to four buttons, each about as
// wide as the bar is high.
int MessageBoxMinWidth(GtkWidget* dialog, const std::string& caption) {
  PangoLayout* layout = gtk_widget_create_pango_layout(dialog, caption.c_str());
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  const int barHeight = height + 8;
  return width + 5 * barHeight + 16;
}

// The toolkit keeps the blurred corners of the shadows it draws (a button's) for good, each a
// small image made like the surface it is first drawn on. On a window's surface that is X
// shared memory from the drawing library's newest pool, which is the game page's (tens of MB)
// while a box shows over the game window; the library frees a pool only once nothing in it is
// left, so those corners would hold the game's pool for the rest of the run. Before the toolkit
// draws a message box on its window, the box is drawn once into an image in the process's own
// memory and thrown away: the corners are made there, and the window's drawing finds them made
// (the same pixels, drawn as before).
gboolean PrepareMessageBoxCorners(GtkWidget* box, cairo_t*, gpointer) {
  static GtkWidget* drawing = nullptr;
  if (drawing == box) return FALSE;
  const int width = gtk_widget_get_allocated_width(box);
  const int height = gtk_widget_get_allocated_height(box);
  if (width <= 0 || height <= 0) return FALSE;
  const int scale = gtk_widget_get_scale_factor(box);
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
  cairo_surface_set_device_scale(image, scale, scale);
  cairo_t* cr = cairo_create(image);
  GtkWidget* outer = std::exchange(drawing, box);
  gtk_widget_draw(box, cr);
  drawing = outer;
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  return FALSE;  // the toolkit draws the box on its window
}

// The box with its buttons; `escapeAnswer` is what closing it without a button answers.
GtkWidget* NewMessageBox(GtkWindow* owner, const MessageBoxRequest& request, bool modal,
                         int* escapeAnswer) {
  const MessageBoxKind kind = KindOfMessageBox(request.type);
  GtkWidget* dialog =
      gtk_message_dialog_new(owner, modal ? GTK_DIALOG_MODAL : static_cast<GtkDialogFlags>(0),
                             kind.type, GTK_BUTTONS_NONE, "%s", request.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), request.caption.c_str());
  g_signal_connect(dialog, "draw", G_CALLBACK(PrepareMessageBoxCorners), nullptr);
  // GTK 3's message box draws no icon of its own for its type.
  if (kind.icon != nullptr) {
    GtkWidget* image = gtk_image_new_from_icon_name(kind.icon, GTK_ICON_SIZE_DIALOG);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(image);
  }
  gtk_widget_set_size_request(dialog, MessageBoxMinWidth(dialog, request.caption), -1);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // Buttons in the desktop's order; the first is the default, so Return answers it, and
  // Escape (the dialog's close) answers Cancel, or the only button when there is no Cancel.
  *escapeAnswer = IDOK;
  switch (request.type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      gtk_dialog_add_button(GTK_DIALOG(dialog), "确定", IDOK);
      gtk_dialog_add_button(GTK_DIALOG(dialog), "取消", IDCANCEL);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), IDOK);
      *escapeAnswer = IDCANCEL;
      break;
    case MB_YESNO:
      gtk_dialog_add_button(GTK_DIALOG(dialog), "是", IDYES);
      gtk_dialog_add_button(GTK_DIALOG(dialog), "否", IDNO);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), IDYES);
      *escapeAnswer = IDNO;
      break;
    default:
      gtk_dialog_add_button(GTK_DIALOG(dialog), "确定", IDOK);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), IDOK);
      break;
  }
  return dialog;
}

}  // namespace

int RunMessageBox(GtkWindow* owner, const MessageBoxRequest& request) {
  int escapeAnswer = IDOK;
  GtkWidget* dialog = NewMessageBox(owner, request, true, &escapeAnswer);
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response > 0 ? response : escapeAnswer;
}

void ShowModelessMessageBox(const MessageBoxRequest& request) {
  int escapeAnswer = IDOK;
  GtkWidget* dialog = NewMessageBox(nullptr, request, false, &escapeAnswer);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer) {
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   nullptr);
  gtk_widget_show_all(dialog);
}

}  // namespace platform::gtk
