#include "platform/gtk/GtkBackend.h"

#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/Dispatch.h"
#include "platform/FileNames.h"
#include "platform/Posix.h"
#include "platform/gtk/GtkHotKeys.h"
#include "platform/gtk/GtkKeys.h"
#include "platform/gtk/GtkTray.h"
#include "platform/gtk/GtkWebView.h"

namespace platform::gtk {
namespace {

class GtkBackendImpl;

// The message queue and the timers run in one GLib source whose ready time is the moment the
// next thing is due: 0 when a message waits, the next timer otherwise.
struct LoopSource {
  GSource source;
  GtkBackendImpl* backend;
};

class GtkWindowImpl : public NativeWindow {
 public:
  GtkWindowImpl(GtkBackendImpl* backend, HWND hwnd, const WindowParams& params);
  ~GtkWindowImpl() override;

  void SetTitle(std::string_view title) override {
    gtk_window_set_title(window_, std::string(title).c_str());
  }
  void SetGeometry(const RECT& r) override {
    gtk_window_move(window_, r.left, r.top);
    gtk_window_resize(window_, std::max(1, r.Width()), std::max(1, r.Height()));
  }
  void Show(int cmd) override;
  void Invalidate() override { gtk_widget_queue_draw(GTK_WIDGET(window_)); }
  void UpdateNow() override { gtk_widget_queue_draw(GTK_WIDGET(window_)); }
  void PushLayered(cairo_surface_t* image) override;
  void SetIcon(std::span<const unsigned char> png) override;
  void SetCursor(Cursor cursor) override;
  void BeginMoveDrag() override;
  void BeginResizeDrag(int hitCode) override;
  void SetCapture(bool) override {}
  void Activate() override { gtk_window_present(window_); }
  void SetTooltip(std::string_view text) override {
    gtk_widget_set_tooltip_text(area_, text.empty() ? nullptr : std::string(text).c_str());
  }
  void SetMinSize(SIZE size) override {
    GdkGeometry hints{};
    hints.min_width = size.cx;
    hints.min_height = size.cy;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }

  GtkWindow* window() const { return window_; }
  GtkOverlay* overlay() const { return overlay_; }

 private:
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, gpointer self);
  static gboolean OnState(GtkWidget*, GdkEventWindowState* e, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer self);
  static gboolean OnButton(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self);
  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer self);
  bool PointerStart(int* button, int* rootX, int* rootY, guint32* time);

  GtkBackendImpl* backend_;
  HWND hwnd_;
  GtkWindow* window_;
  GtkOverlay* overlay_;
  GtkWidget* area_;
  cairo_surface_t* layered_ = nullptr;
  int shapeWidth_ = 0;
  int shapeHeight_ = 0;
};

class GtkBackendImpl : public Backend {
 public:
  GtkBackendImpl() {
    static GSourceFuncs funcs = {nullptr, nullptr, &LoopDispatch, nullptr, nullptr, nullptr};
    source_ = reinterpret_cast<LoopSource*>(g_source_new(&funcs, sizeof(LoopSource)));
    source_->backend = this;
    g_source_set_can_recurse(&source_->source, TRUE);  // modal loops keep dispatching
    g_source_set_ready_time(&source_->source, -1);
    g_source_attach(&source_->source, nullptr);
    loop_ = g_main_loop_new(nullptr, FALSE);
  }
  ~GtkBackendImpl() override {
    g_source_destroy(&source_->source);
    g_source_unref(&source_->source);
    g_main_loop_unref(loop_);
  }

  std::unique_ptr<NativeWindow> CreateNativeWindow(HWND hwnd, const WindowParams& p) override {
    auto w = std::make_unique<GtkWindowImpl>(this, hwnd, p);
    windows_[hwnd] = w.get();
    return w;
  }
  std::unique_ptr<NativeBrowser> CreateBrowser(HWND parent, const BrowserParams& p) override;
  void Forget(HWND hwnd) { windows_.erase(hwnd); }
  GtkWindow* Find(HWND hwnd) {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second->window();
  }
  GtkWindowImpl* FindImpl(HWND hwnd) {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second;
  }

  int RunLoop() override {
    g_main_loop_run(loop_);
    return exitCode_;
  }
  void QuitLoop(int exitCode) override {
    exitCode_ = exitCode;
    g_main_loop_quit(loop_);
  }
  void Wake() override {
    std::lock_guard lock(wakeMutex_);
    wakePending_ = true;
    g_source_set_ready_time(&source_->source, 0);
  }
  void RunModalLoop(const std::function<bool()>& done) override {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
  }

  int64_t NowMs() override { return g_get_monotonic_time() / 1000; }
  LocalTime LocalNow() override {
    const time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
  void Sleep(int64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  SIZE PrimaryScreenSize() override {
    GdkRectangle r = MonitorRect(false);
    return {r.width, r.height};
  }
  RECT WorkArea() override {
    GdkRectangle r = MonitorRect(true);
    return {r.x, r.y, r.x + r.width, r.y + r.height};
  }

  int MessageBox(const MessageBoxRequest& request) override;

  bool OpenUrl(const std::string& url) override {
    GError* error = nullptr;
    const gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (error != nullptr) g_error_free(error);
    return ok == TRUE;
  }
  bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingFolder) override {
    return posix::StartDetached(program, args, workingFolder);
  }
  bool IsNetworkAlive() override {
    return g_network_monitor_get_network_available(g_network_monitor_get_default()) == TRUE;
  }
  std::optional<std::vector<ProcessEntry>> ListProcesses(size_t max) override {
    return posix::ListProcesses("/proc", max);
  }
  bool AddTrayIcon(HWND hwnd, UINT id, UINT callbackMessage, std::span<const unsigned char> png,
                   const std::string& tip, const std::vector<MenuItem>& menu) override {
    return tray_.Add(hwnd, id, callbackMessage, png, tip, menu);
  }
  bool RemoveTrayIcon(HWND hwnd, UINT id) override { return tray_.Remove(hwnd, id); }
  void TrackPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT at) override {
    ShowPopupMenu(owner, items, at);
  }
  POINT CursorPos() override {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    POINT p{0, 0};
    if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &p.x, &p.y);
    return p;
  }
  bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) override {
    return hotKeys_.Register(hwnd, id, modifiers, vk);
  }
  bool UnregisterHotKey(HWND hwnd, int id) override { return hotKeys_.Unregister(hwnd, id); }
  std::optional<std::string> GetEnv(const char* name) override {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  }
  std::string ModulePath() override { return posix::ExecutablePath(); }

 private:
  static gboolean LoopDispatch(GSource* source, GSourceFunc, gpointer) {
    GtkBackendImpl* self = reinterpret_cast<LoopSource*>(source)->backend;
    {
      std::lock_guard lock(self->wakeMutex_);
      self->wakePending_ = false;
      g_source_set_ready_time(source, -1);
    }
    const std::optional<int64_t> next = dispatch::RunPending();
    std::lock_guard lock(self->wakeMutex_);
    if (self->wakePending_ || (next && *next <= 0)) {
      g_source_set_ready_time(source, 0);
    } else if (next) {
      g_source_set_ready_time(source, g_get_monotonic_time() + *next * 1000);
    }
    return G_SOURCE_CONTINUE;
  }

  static GdkRectangle MonitorRect(bool workArea) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle r{0, 0, 0, 0};
    if (monitor == nullptr) return r;
    if (workArea) {
      gdk_monitor_get_workarea(monitor, &r);
    } else {
      gdk_monitor_get_geometry(monitor, &r);
    }
    return r;
  }

  LoopSource* source_;
  GMainLoop* loop_;
  std::mutex wakeMutex_;
  bool wakePending_ = false;
  int exitCode_ = 0;
  std::unordered_map<HWND, GtkWindowImpl*> windows_;
  Tray tray_;
  HotKeys hotKeys_;
};

GtkWindowImpl::GtkWindowImpl(GtkBackendImpl* backend, HWND hwnd, const WindowParams& params)
    : backend_(backend), hwnd_(hwnd) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref_sink(window_);
  // Every window of the program draws its own frame.
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_title(window_, params.title.c_str());
  if ((params.exStyle & WS_EX_TOOLWINDOW) != 0) {
    gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_skip_taskbar_hint(window_, TRUE);
  }
  if (GtkWindow* owner = backend_->Find(params.owner)) gtk_window_set_transient_for(window_, owner);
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
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnState), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(OnKey), this);
  g_signal_connect(area_, "button-press-event", G_CALLBACK(OnButton), this);
  g_signal_connect(area_, "button-release-event", G_CALLBACK(OnButton), this);
  g_signal_connect(area_, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(area_, "leave-notify-event", G_CALLBACK(OnLeave), this);
  gtk_widget_show_all(overlay);
}

GtkWindowImpl::~GtkWindowImpl() {
  backend_->Forget(hwnd_);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(area_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(window_);
  if (layered_ != nullptr) cairo_surface_destroy(layered_);
}

void GtkWindowImpl::Show(int cmd) {
  GtkWidget* w = GTK_WIDGET(window_);
  switch (cmd) {
    case SW_HIDE:
      gtk_widget_hide(w);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      gtk_widget_show(w);
      gtk_window_iconify(window_);
      break;
    case SW_MAXIMIZE:
      gtk_window_maximize(window_);
      gtk_widget_show(w);
      break;
    case SW_RESTORE:
      gtk_window_deiconify(window_);
      gtk_window_unmaximize(window_);
      gtk_widget_show(w);
      break;
    default:
      gtk_widget_show(w);
      break;
  }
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
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_save(cr);
  dispatch::Paint(self->hwnd_, cr);
  cairo_restore(cr);
  return FALSE;
}

gboolean GtkWindowImpl::OnConfigure(GtkWidget*, GdkEventConfigure* e, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
  int x = e->x, y = e->y;
  gtk_window_get_position(self->window_, &x, &y);
  dispatch::Geometry(self->hwnd_, {x, y, x + e->width, y + e->height});
  return FALSE;
}

gboolean GtkWindowImpl::OnState(GtkWidget*, GdkEventWindowState* e, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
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

std::unique_ptr<NativeBrowser> GtkBackendImpl::CreateBrowser(HWND parent, const BrowserParams& p) {
  GtkWindowImpl* w = FindImpl(parent);
  if (w == nullptr) return nullptr;
  return CreateWebView(w->overlay(), parent, p);
}

int GtkBackendImpl::MessageBox(const MessageBoxRequest& request) {
  GtkMessageType type = GTK_MESSAGE_OTHER;
  switch (request.type & MB_ICONMASK) {
    case MB_ICONERROR:
      type = GTK_MESSAGE_ERROR;
      break;
    case MB_ICONQUESTION:
      type = GTK_MESSAGE_QUESTION;
      break;
    case MB_ICONWARNING:
      type = GTK_MESSAGE_WARNING;
      break;
    case MB_ICONINFORMATION:
      type = GTK_MESSAGE_INFO;
      break;
    default:
      break;
  }
  GtkWidget* dialog = gtk_message_dialog_new(Find(request.owner), GTK_DIALOG_MODAL, type,
                                             GTK_BUTTONS_NONE, "%s", request.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), request.caption.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // Buttons in the desktop's order; the first is the default, so Return answers it, and
  // Escape (the dialog's close) answers Cancel, or the only button when there is no Cancel.
  int escapeAnswer = IDOK;
  switch (request.type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      gtk_dialog_add_button(GTK_DIALOG(dialog), "确定", IDOK);
      gtk_dialog_add_button(GTK_DIALOG(dialog), "取消", IDCANCEL);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), IDOK);
      escapeAnswer = IDCANCEL;
      break;
    case MB_YESNO:
      gtk_dialog_add_button(GTK_DIALOG(dialog), "是", IDYES);
      gtk_dialog_add_button(GTK_DIALOG(dialog), "否", IDNO);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), IDYES);
      escapeAnswer = IDNO;
      break;
    default:
      gtk_dialog_add_button(GTK_DIALOG(dialog), "确定", IDOK);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), IDOK);
      break;
  }
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response > 0 ? response : escapeAnswer;
}

}  // namespace

std::unique_ptr<Backend> CreateBackend(int* argc, char*** argv) {
  // The program is written for X11: window placement, the tray and global keys need it, so
  // under a Wayland session it runs through XWayland.
  gdk_set_allowed_backends("x11");
  g_set_prgname(kExecutableName);
  g_set_application_name("FerrinAurvane");
  if (!gtk_init_check(argc, argv)) return nullptr;
  return std::make_unique<GtkBackendImpl>();
}

}  // namespace platform::gtk
