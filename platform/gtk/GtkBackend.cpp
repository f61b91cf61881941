/*
 * Joins the program's message queue to GLib's main loop and answers the rest of the Backend
 * interface with GTK, GIO and POSIX calls. One GSource on the default context carries messages,
 * timers and painting: its prepare and check steps ask whether anything is due, and its dispatch
 * step runs it, paints the marked windows and stores the next deadline. wakeMutex_ guards the wake
 * flag and that deadline. GTK must be initialised before the backend is constructed, which
 * CreateBackend sees to.
 */
#include "platform/gtk/GtkBackend.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/Dispatch.h"
#include "platform/FileNames.h"
#include "platform/Posix.h"
#include "platform/gtk/GtkHotKeys.h"
#include "platform/gtk/GtkTray.h"
#include "platform/gtk/GtkWebView.h"
#include "platform/gtk/GtkWindowImpl.h"

namespace platform::gtk {
namespace {

class GtkBackendImpl;

// The message queue and the timers run in one GLib source that is ready when a message waits or
// the next timer is due. It asks the loop for a wake-up only when a message arrives from another
// thread: a message loop that keeps waking itself costs a turn of every source for nothing.
struct LoopSource {
  // Must stay the first member: GLib allocates the struct and hands the callbacks a bare GSource
  // pointer, which they cast back to LoopSource. No constructor runs on it, so the members have to
  // be plain data.
  GSource source;
  GtkBackendImpl* backend;
};

class GtkBackendImpl : public Backend {
 public:
  GtkBackendImpl() {
    // GLib keeps a pointer to this table rather than a copy, so it has to outlive the source;
    // hence static.
    static GSourceFuncs funcs = {&LoopPrepare, &LoopCheck, &LoopDispatch,
                                 nullptr,      nullptr,    nullptr};
    source_ = reinterpret_cast<LoopSource*>(g_source_new(&funcs, sizeof(LoopSource)));
    source_->backend = this;
    g_source_set_can_recurse(&source_->source, TRUE);  // modal loops keep dispatching
    // The null context is the default one, which RunLoop and RunModalLoop both turn, so messages
    // are served in either.
    g_source_attach(&source_->source, nullptr);
    loop_ = g_main_loop_new(nullptr, FALSE);
  }
  ~GtkBackendImpl() override {
    // Destroying detaches the source, so no callback can reach the backend while its members are
    // torn down; the unref then gives back the reference from g_source_new.
    g_source_destroy(&source_->source);
    g_source_unref(&source_->source);
    g_main_loop_unref(loop_);
  }

  std::unique_ptr<NativeWindow> CreateNativeWindow(HWND hwnd, const WindowParams& p) override {
    return std::make_unique<GtkWindowImpl>(&windows_, hwnd, p);
  }
  std::unique_ptr<NativeBrowser> CreateBrowser(HWND parent, const BrowserParams& p) override;

  int RunLoop() override {
    g_main_loop_run(loop_);
    return exitCode_;
  }
  // Ends RunLoop only. RunModalLoop iterates the context itself and goes on until its own
  // condition holds.
  void QuitLoop(int exitCode) override {
    exitCode_ = exitCode;
    g_main_loop_quit(loop_);
  }
  void Wake() override {
    {
      std::lock_guard lock(wakeMutex_);
      // Any number of posts collapse into one wake-up until LoopDispatch clears the flag.
      if (wakePending_) return;  // the loop knows already
      wakePending_ = true;
    }
    // The loop's own thread looks at the queue before it next waits.
    if (!g_main_context_is_owner(g_main_context_default())) g_main_context_wakeup(nullptr);
  }
  // The condition is asked again only after a blocking turn of the loop, so whatever makes it true
  // has to happen in a dispatched source or wake the context.
  void RunModalLoop(const std::function<bool()>& done) override {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
  }

  int64_t NowMs() override { return g_get_monotonic_time() / 1000; }
  LocalTime LocalNow() override { return posix::LocalNow(); }
  void Sleep(int64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  SIZE PrimaryScreenSize() override {
    GdkRectangle r = MonitorRect(false);
    return {r.width, r.height};
  }
  RECT WorkArea() override {
    GdkRectangle r = MonitorRect(true);
    return {r.x, r.y, r.x + r.width, r.y + r.height};
  }

  int MessageBox(const MessageBoxRequest& request) override {
    GtkWindowImpl* owner = windows_.Find(request.owner);
    return RunMessageBox(owner != nullptr ? owner->window() : nullptr, request);
  }

  void MessageBoxModeless(const MessageBoxRequest& request) override {
    ShowModelessMessageBox(request);
  }
  bool ClearWebsiteData(uint32_t kinds) override { return ClearEngineWebsiteData(kinds); }
  void TrimWebProcesses() override { TrimEngineProcesses(); }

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
  HotKeyResult RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk,
                              const std::string& description) override {
    return hotKeys_.Register(hwnd, id, modifiers, vk, description);
  }
  bool UnregisterHotKey(HWND hwnd, int id) override { return hotKeys_.Unregister(hwnd, id); }
  std::string HotKeyTrigger(HWND hwnd, int id) override { return hotKeys_.Trigger(hwnd, id); }
  std::optional<std::string> GetEnv(const char* name) override { return posix::GetEnv(name); }
  std::string ModulePath() override { return posix::ExecutablePath(); }

 private:
  // Whether a message waits or the next timer is due, at the loop's time of this turn.
  bool LoopReady(GSource* source) {
    // Both fields are shared, so the caller holds wakeMutex_. A deadline of -1 is never due and 0
    // is due at once.
    if (wakePending_) return true;
    return nextDueUs_ >= 0 && g_source_get_time(source) >= nextDueUs_;
  }

  // The wait is rounded up to whole milliseconds: 1500 µs gives (1500 + 999) / 1000 = 2. Rounded
  // down, the loop would wake after 1 ms and then spin with a timeout of 0 until the timer was
  // due. A timeout of -1 waits without limit.
  static gboolean LoopPrepare(GSource* source, gint* timeout) {
    GtkBackendImpl* self = reinterpret_cast<LoopSource*>(source)->backend;
    std::lock_guard lock(self->wakeMutex_);
    if (self->LoopReady(source)) {
      *timeout = 0;
      return TRUE;
    }
    *timeout = self->nextDueUs_ < 0
                   ? -1
                   : static_cast<gint>((self->nextDueUs_ - g_source_get_time(source) + 999) / 1000);
    return FALSE;
  }

  static gboolean LoopCheck(GSource* source) {
    GtkBackendImpl* self = reinterpret_cast<LoopSource*>(source)->backend;
    std::lock_guard lock(self->wakeMutex_);
    return self->LoopReady(source) ? TRUE : FALSE;
  }

  static gboolean LoopDispatch(GSource* source, GSourceFunc, gpointer) {
    GtkBackendImpl* self = reinterpret_cast<LoopSource*>(source)->backend;
    {
      std::lock_guard lock(self->wakeMutex_);
      // Cleared before the queue runs: a message posted meanwhile sets the flag anew and gets
      // another turn. Cleared afterwards, that wake-up would be lost.
      self->wakePending_ = false;
    }
    // Runs with wakeMutex_ released, because a handler that leads to Wake, or a modal loop that
    // turns this source again, would lock a mutex its own thread already holds.
    const std::optional<int64_t> next = dispatch::RunPending();
    // What the messages marked is painted now, in this turn of the loop.
    self->windows_.PaintMarked();
    std::lock_guard lock(self->wakeMutex_);
    if (!next) {
      self->nextDueUs_ = -1;
    } else {
      // The answer is in milliseconds from now and the deadline in microseconds, so 250 adds
      // 250000. Overdue timers are stored as 0, which stays distinct from -1 for none.
      self->nextDueUs_ = *next <= 0 ? 0 : g_get_monotonic_time() + *next * 1000;
    }
    // Any other answer would remove the source and end message delivery for good.
    return G_SOURCE_CONTINUE;
  }

  static GdkRectangle MonitorRect(bool workArea) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // A display may name no primary monitor; the first one then stands in, and with no monitor at
    // all the rectangle stays empty.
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
  int64_t nextDueUs_ = -1;  // when the next timer is due (monotonic), -1 for none
  int exitCode_ = 0;
  // Members are destroyed in reverse order, so the hot keys and the tray go before the windows.
  GtkWindows windows_;
  Tray tray_;
  HotKeys hotKeys_;
};

std::unique_ptr<NativeBrowser> GtkBackendImpl::CreateBrowser(HWND parent, const BrowserParams& p) {
  GtkWindowImpl* w = windows_.Find(parent);
  if (w == nullptr) return nullptr;
  return CreateWebView(w->overlay(), parent, p);
}

}  // namespace

std::unique_ptr<Backend> CreateBackend(int* argc, char*** argv) {
  // The program is written for X11: window placement, the tray and global keys need it, so
  // under a Wayland session it runs through XWayland.
  gdk_set_allowed_backends("x11");
  g_set_prgname(kExecutableName);
  g_set_application_name("FerrinAurvane");
  // Opens the display, so the allowed backends and the program name have to be set above. The
  // backend's source and loop are made only once this has succeeded.
  if (!gtk_init_check(argc, argv)) return nullptr;
  return std::make_unique<GtkBackendImpl>();
}

}  // namespace platform::gtk
