#include "platform/gtk/GtkWebView.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/Folders.h"
#include "platform/Origin.h"
#include "platform/Platform.h"
#include "platform/Resources.h"

namespace platform::gtk {
namespace {

constexpr const char* kRectKey = "mrvq-browser-rect";
constexpr const char* kViewKey = "mrvq-browser-view";
// Past this, a window waiting for its view's first frame comes on screen all the same.
constexpr guint kFrameWaitMs = 5000;

// --- The web-process extension -------------------------------------------------------------

// Makes `path` a folder that only this user can write, or fails. Whatever lies in the extension
// folder is loaded into every web process as code, so it must never be a shared or foreign one.
bool PrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    return false;
  }
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

// Writes the extension carried in the executable into a private folder; answers the folder, or
// "" when it cannot (then pages get no script object).
std::string WriteExtension() {
  const ResourceBytes so = FindResource("WEBEXT", 1);
  if (so.empty()) return "";
  std::string base;
  if (auto runtime = CurrentBackend().GetEnv("XDG_RUNTIME_DIR");
      runtime && !runtime->empty() && (*runtime)[0] == '/') {
    base = *runtime + "/" + kExecutableName;
  } else {
    // Beside the pages' data, never in the cache folder: clearing the cache empties that folder
    // while the program runs, and views made afterwards still need the extension.
    const std::string appData = GetSpecialFolderPath(SpecialFolder::kAppData);
    if (appData.empty()) return "";
    base = appData + "/" + kExecutableName;
    // The data folder's parents may not exist on a fresh account.
    for (size_t slash = base.find('/', 1); slash != std::string::npos;
         slash = base.find('/', slash + 1)) {
      ::mkdir(base.substr(0, slash).c_str(), 0700);
    }
  }
  if (!PrivateFolder(base)) return "";
  const std::string folder = base + "/webext";
  if (!PrivateFolder(folder)) return "";
  const std::string target = folder + "/libmrvqbridge.so";
  if (!ReplaceFile(target, {reinterpret_cast<const char*>(so.data()), so.size()},
                   {.mode = 0600, .flush = Flush::kNothing})) {
    return "";
  }
  return folder;
}

// --- The engine's context, shared by every view ----------------------------------------------

class GtkWebView;

// What the web process must know of one page before its first document: whether it has a script
// object, and the origins whose documents may use it. Each page has its own; no page ever uses
// another's.
struct PageSetup {
  bool scriptObject = false;
  std::vector<std::string> trusted;
};

struct Engine {
  WebKitWebContext* context = nullptr;
  std::string extensionFolder;
  std::set<GtkWebView*> views;         // the live views
  std::map<guint64, PageSetup> pages;  // the live views' pages, by page id
};

GVariant* PageSetupVariant(guint64 pageId, const PageSetup& setup) {
  GVariantBuilder origins;
  g_variant_builder_init(&origins, G_VARIANT_TYPE("as"));
  for (const std::string& o : setup.trusted) g_variant_builder_add(&origins, "s", o.c_str());
  return g_variant_new("(tbas)", pageId, setup.scriptObject ? TRUE : FALSE, &origins);
}

// A web process that starts learns every live page's setup: a page may load its next document in
// a new process.
void InitializeExtensions(WebKitWebContext* context, gpointer data) {
  auto* engine = static_cast<Engine*>(data);
  if (engine->extensionFolder.empty()) return;
  webkit_web_context_set_web_extensions_directory(context, engine->extensionFolder.c_str());
  GVariantBuilder pages;
  g_variant_builder_init(&pages, G_VARIANT_TYPE("a(tbas)"));
  for (const auto& [id, setup] : engine->pages) {
    g_variant_builder_add_value(&pages, PageSetupVariant(id, setup));
  }
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(a(tbas))", &pages));
}

Engine& EngineState() {
  static Engine engine;
  return engine;
}

Engine& TheEngine() {
  Engine& engine = EngineState();
  if (engine.context != nullptr) return engine;
  engine.extensionFolder = WriteExtension();
  const std::string appData = GetSpecialFolderPath(SpecialFolder::kAppData);
  const std::string data = appData.empty() ? "" : appData + "/" + kExecutableName + "/webdata";
  const std::string cache = GetSpecialFolderPath(SpecialFolder::kInternetCache);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.empty() ? nullptr : data.c_str(), "base-cache-directory",
      cache.empty() ? nullptr : cache.c_str(), nullptr);
  engine.context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  if (!data.empty()) {
    // The portal's login survives a restart, as it does in a browser.
    webkit_cookie_manager_set_persistent_storage(
        webkit_web_context_get_cookie_manager(engine.context), (data + "/cookies.sqlite").c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  // The program is no browser: no page is ever gone back to, and a closed page's engine process
  // is not kept for a page to come. The browser model keeps both (a cache of previous pages and
  // of finished engine processes) and large memory caches; the document-browser model keeps a
  // moderate memory cache and the disk cache, and lets a closed view's process end.
  webkit_web_context_set_cache_model(engine.context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  g_signal_connect(engine.context, "initialize-web-extensions", G_CALLBACK(InitializeExtensions),
                   &engine);
  return engine;
}

// Running web processes learn a page's setup, or that the page is gone, before anything the view
// asks next (messages to a process arrive in order).
void TellProcesses(const char* name, GVariant* params) {
  Engine& engine = TheEngine();
  webkit_web_context_send_message_to_all_extensions(engine.context,
                                                    webkit_user_message_new(name, params));
}

// --- One view ---------------------------------------------------------------------------------

class GtkWebView : public NativeBrowser {
 public:
  GtkWebView(GtkOverlay* overlay, HWND parent, const BrowserParams& params)
      : parent_(parent), params_(params) {
    Engine& engine = TheEngine();
    engine.views.insert(this);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (params.noScroll) {
      WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
          "html,body{overflow:hidden!important}::-webkit-scrollbar{display:none!important}",
          WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
      webkit_user_content_manager_add_style_sheet(content, sheet);
      webkit_user_style_sheet_unref(sheet);
    }
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.context,
                                         "user-content-manager", content, nullptr));
    g_object_unref(content);
    g_object_ref_sink(view_);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // Pop-up requests must reach the window (which decides), not be blocked by the engine.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    if (!params.accelerated) {
      webkit_settings_set_hardware_acceleration_policy(settings,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view_, "create", G_CALLBACK(OnCreate), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(OnTitle), this);
    g_signal_connect(view_, "close", G_CALLBACK(OnClose), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(OnScriptDialog), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(view_, "user-message-received", G_CALLBACK(OnUserMessage), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnProcessGone), this);
    if (params.revealWhenDrawn) {
      // Before the engine's own drawing: where the view has no frame of its page yet, the
      // window shows the page's colour, never the black beneath.
      g_signal_connect(view_, "draw", G_CALLBACK(OnDrawBeneath), this);
    }

    g_object_set_data_full(G_OBJECT(view_), kRectKey, new RECT(params.rect),
                           [](gpointer p) { delete static_cast<RECT*>(p); });
    g_object_set_data(G_OBJECT(view_), kViewKey, this);
    gtk_overlay_add_overlay(overlay, GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    pageId_ = webkit_web_view_get_page_id(view_);
    setup_.scriptObject = params.scriptObject;
    setup_.trusted = params.trustedOrigins;
    TellSetup();
  }

  ~GtkWebView() override {
    g_object_set_data(G_OBJECT(view_), kViewKey, nullptr);
    EngineState().views.erase(this);
    TheEngine().pages.erase(pageId_);
    TellProcesses("mrvq.page.gone", g_variant_new("(t)", pageId_));
    g_signal_handlers_disconnect_by_data(view_, this);
    webkit_web_view_stop_loading(view_);
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
    // What the view held in this process (its page's frames above all) goes back to the system.
    ::malloc_trim(0);
  }

  void Navigate(const std::string& url) override {
    if (firstNavigation_) {
      firstNavigation_ = false;
      const std::string origin = OriginOf(url);
      if (!origin.empty()) {
        setup_.trusted.push_back(origin);
        TellSetup();
      }
    }
    requestedUrl_ = url;
    webkit_web_view_load_uri(view_, url.c_str());
  }
  void Refresh() override { webkit_web_view_reload(view_); }
  void Stop() override { webkit_web_view_stop_loading(view_); }
  void SetRect(const RECT& r) override {
    *static_cast<RECT*>(g_object_get_data(G_OBJECT(view_), kRectKey)) = r;
    gtk_widget_queue_resize(GTK_WIDGET(view_));
  }
  void Show(bool visible) override { gtk_widget_set_visible(GTK_WIDGET(view_), visible); }
  void Focus() override { gtk_widget_grab_focus(GTK_WIDGET(view_)); }
  bool RevealsWhenDrawn() const { return params_.revealWhenDrawn; }
  // The page's background colour as its style gives it ("" or one that is not opaque: the
  // engine's own, white).
  void SetPageBackground(const char* css) {
    GdkRGBA c;
    if (css != nullptr && gdk_rgba_parse(&c, css) && c.alpha >= 1.0) {
      pageBackground_ = c;
    } else {
      webkit_web_view_get_background_color(view_, &pageBackground_);
      if (pageBackground_.alpha < 1.0) pageBackground_ = {1, 1, 1, 1};
    }
  }
  const GdkRGBA& PageBackground() const { return pageBackground_; }
  // True when the view, drawn now, covers all of itself: the engine has handed it a whole frame
  // of its page. The view is drawn off screen, onto nothing, and its pixels read back.
  bool DrawsWholeFrame() {
    GtkWidget* widget = GTK_WIDGET(view_);
    // A size change still pending (the clock's layout comes after its ticks) is made first: the
    // toolkit draws only a widget that is laid out.
    gtk_container_check_resize(GTK_CONTAINER(gtk_widget_get_toplevel(widget)));
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (!gtk_widget_get_mapped(widget) || width <= 1 || height <= 1) return false;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(image);
    probing_ = true;
    gtk_widget_draw(widget, cr);
    probing_ = false;
    cairo_destroy(cr);
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    bool whole = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && data != nullptr;
    for (int y = 0; whole && y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < width; ++x) {
        if ((row[x] >> 24) != 0xff) {
          whole = false;
          break;
        }
      }
    }
    cairo_surface_destroy(image);
    return whole;
  }
  WebKitWebView* view() const { return view_; }
  std::string Url() const override {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri != nullptr ? uri : requestedUrl_;
  }
  // Both processes give free heap pages back to the system.
  void TrimMemory() override {
    webkit_web_view_send_message_to_page(view_, webkit_user_message_new("mrvq.trim", nullptr),
                                         nullptr, nullptr, nullptr);
    ::malloc_trim(0);
  }

 private:
  // Engine signals arrive on the user-interface thread; the window answers synchronously.
  void Raise(BrowserEvent& e) {
    e.controlId = params_.controlId;
    platform::SendMessage(parent_, WM_BROWSEREVENT, static_cast<WPARAM>(params_.controlId),
                          reinterpret_cast<LPARAM>(&e));
  }

  // The web processes learn this page's setup before its next document.
  void TellSetup() {
    TheEngine().pages[pageId_] = setup_;
    TellProcesses("mrvq.page", PageSetupVariant(pageId_, setup_));
  }

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    BrowserEvent e;
    e.url = uri != nullptr ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // A pop-up never becomes a window of its own; the window hears of it and decides.
      e.kind = BrowserEventKind::kNewWindow;
      e.userGesture = webkit_navigation_action_is_user_gesture(action) == TRUE;
      self->Raise(e);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // The engine does not say which frame navigates (a target frame's name is not its
    // identity), so the event carries none.
    e.kind = BrowserEventKind::kBeforeNavigate;
    self->Raise(e);
    if (e.cancel) {
      webkit_policy_decision_ignore(decision);
    } else {
      webkit_policy_decision_use(decision);
    }
    return TRUE;
  }

  // window.open: the same decision as a link with a target; the engine never gets a view for it.
  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    BrowserEvent e;
    e.kind = BrowserEventKind::kNewWindow;
    e.url = uri != nullptr ? uri : "";
    e.userGesture = webkit_navigation_action_is_user_gesture(action) == TRUE;
    static_cast<GtkWebView*>(data)->Raise(e);
    return nullptr;
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    BrowserEvent e;
    e.url = uri != nullptr ? uri : "";
    if (event == WEBKIT_LOAD_STARTED) {
      self->loadFailed_ = false;
    } else if (event == WEBKIT_LOAD_COMMITTED) {
      e.kind = BrowserEventKind::kNavigateComplete;
      self->Raise(e);
    } else if (event == WEBKIT_LOAD_FINISHED && !self->loadFailed_) {
      // A load that failed ends too, but with no document: nothing completed.
      e.kind = BrowserEventKind::kDocumentComplete;
      self->Raise(e);
    }
  }

  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                               gpointer data) {
    // A load the page itself replaced (a new navigation, a stop) is not a failed document, nor
    // is a response the engine does not show (a download).
    if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
        !g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
      auto* self = static_cast<GtkWebView*>(data);
      self->loadFailed_ = true;
      BrowserEvent e;
      e.kind = BrowserEventKind::kLoadFailed;
      e.url = uri != nullptr ? uri : "";
      self->Raise(e);
    }
    return TRUE;  // silent: no error page
  }

  static void OnTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
    const char* title = webkit_web_view_get_title(view);
    BrowserEvent e;
    e.kind = BrowserEventKind::kTitleChange;
    e.text = title != nullptr ? title : "";
    static_cast<GtkWebView*>(data)->Raise(e);
  }

  static void OnClose(WebKitWebView*, gpointer data) {
    BrowserEvent e;
    e.kind = BrowserEventKind::kWindowClosing;
    static_cast<GtkWebView*>(data)->Raise(e);
  }

  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer) {
    return TRUE;  // silent: alert, confirm and prompt show nothing
  }

  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                gpointer) {
    return TRUE;  // no context menu, ever
  }

  static gboolean OnUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (g_strcmp0(webkit_user_message_get_name(message), "mrvq.call") != 0) return FALSE;
    GVariant* params = webkit_user_message_get_parameters(message);
    if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(siaayx)"))) {
      return TRUE;
    }
    const char* origin = nullptr;
    gint32 op = -1;
    GVariantIter* args = nullptr;
    gint64 sentUs = 0;
    g_variant_get(params, "(&siaayx)", &origin, &op, &args, &sentUs);
    BrowserEvent e;
    e.kind = BrowserEventKind::kScriptCall;
    e.origin = origin;
    e.op = op;
    e.sentUs = sentUs;
    // Each argument comes with its length: page strings may hold NUL.
    while (GVariant* arg = g_variant_iter_next_value(args)) {
      gsize size = 0;
      const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(arg, &size, 1));
      e.args.emplace_back(bytes != nullptr ? bytes : "", size);
      g_variant_unref(arg);
    }
    g_variant_iter_free(args);
    self->Raise(e);
    return TRUE;
  }

  static gboolean OnDrawBeneath(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (!self->probing_) {
      gdk_cairo_set_source_rgba(cr, &self->pageBackground_);
      cairo_paint(cr);
    }
    return FALSE;
  }

  static void OnProcessGone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    BrowserEvent e;
    e.kind = BrowserEventKind::kProcessGone;
    self->Raise(e);
    // Reload once; a page that brings its process down again right away stays blank rather
    // than crash in a loop.
    const int64_t now = NowMs();
    if (self->lastCrashMs_ < 0 || now - self->lastCrashMs_ > 10000) {
      self->lastCrashMs_ = now;
      webkit_web_view_reload(view);
    }
  }

  HWND parent_;
  BrowserParams params_;
  WebKitWebView* view_ = nullptr;
  guint64 pageId_ = 0;
  PageSetup setup_;
  bool firstNavigation_ = true;
  std::string requestedUrl_;
  int64_t lastCrashMs_ = -1;
  bool loadFailed_ = false;
  GdkRGBA pageBackground_{1, 1, 1, 1};
  bool probing_ = false;
};

// Runs `work` on the main loop's thread and waits for it to call its `done` with the result, at
// most `timeoutMs`; on the main thread itself the loop is iterated meanwhile. Answers false when
// the work did not end in time.
bool RunOnMainLoop(std::function<void(std::function<void(bool)>)> work, int64_t timeoutMs) {
  struct Wait {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool ok = false;
  };
  auto wait = std::make_shared<Wait>();
  auto done = [wait](bool ok) {
    std::lock_guard lock(wait->mutex);
    wait->done = true;
    wait->ok = ok;
    wait->cv.notify_all();
  };
  if (g_main_context_is_owner(g_main_context_default())) {
    work(done);
    const int64_t deadline = g_get_monotonic_time() + timeoutMs * 1000;
    while (g_get_monotonic_time() < deadline) {
      {
        std::lock_guard lock(wait->mutex);
        if (wait->done) return wait->ok;
      }
      g_main_context_iteration(nullptr, TRUE);
    }
    return false;
  }
  struct Call {
    std::function<void(std::function<void(bool)>)> work;
    std::function<void(bool)> done;
  };
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* call = static_cast<Call*>(data);
        call->work(call->done);
        return G_SOURCE_REMOVE;
      },
      new Call{std::move(work), done}, [](gpointer data) { delete static_cast<Call*>(data); });
  std::unique_lock lock(wait->mutex);
  if (!wait->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return wait->done; })) {
    return false;
  }
  return wait->ok;
}

WebKitWebsiteDataTypes EngineDataTypes(uint32_t kinds) {
  struct Kind {
    uint32_t ours;
    guint engine;
  };
  static constexpr Kind kKinds[] = {
      {kWebsiteMemoryCache, WEBKIT_WEBSITE_DATA_MEMORY_CACHE},
      {kWebsiteDiskCache, WEBKIT_WEBSITE_DATA_DISK_CACHE},
      {kWebsiteOfflineAppCache, WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE},
      {kWebsiteSessionStorage, WEBKIT_WEBSITE_DATA_SESSION_STORAGE},
      {kWebsiteLocalStorage, WEBKIT_WEBSITE_DATA_LOCAL_STORAGE},
      {kWebsiteIndexedDb,
       WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES | WEBKIT_WEBSITE_DATA_WEBSQL_DATABASES},
      {kWebsiteCookies, WEBKIT_WEBSITE_DATA_COOKIES},
      {kWebsiteServiceWorkers, WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS},
      {kWebsiteDomCache, WEBKIT_WEBSITE_DATA_DOM_CACHE},
      {kWebsiteHsts, WEBKIT_WEBSITE_DATA_HSTS_CACHE},
      {kWebsiteOther, WEBKIT_WEBSITE_DATA_PLUGIN_DATA | WEBKIT_WEBSITE_DATA_DEVICE_ID_HASH_SALT |
                          WEBKIT_WEBSITE_DATA_ITP},
  };
  guint types = 0;
  for (const Kind& k : kKinds) {
    if ((kinds & k.ours) != 0) types |= k.engine;
  }
  return static_cast<WebKitWebsiteDataTypes>(types);
}

}  // namespace

bool ClearEngineWebsiteData(uint32_t kinds) {
  const WebKitWebsiteDataTypes types = EngineDataTypes(kinds);
  if (types == 0) return true;
  return RunOnMainLoop(
      [types](std::function<void(bool)> done) {
        Engine& engine = EngineState();
        if (engine.context == nullptr) {
          done(false);  // no page was ever made: the engine keeps nothing
          return;
        }
        WebKitWebsiteDataManager* manager =
            webkit_web_context_get_website_data_manager(engine.context);
        webkit_website_data_manager_clear(
            manager, types, 0, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              std::unique_ptr<std::function<void(bool)>> finish(
                  static_cast<std::function<void(bool)>*>(data));
              GError* error = nullptr;
              const gboolean ok = webkit_website_data_manager_clear_finish(
                  WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
              if (error != nullptr) g_error_free(error);
              (*finish)(ok == TRUE);
            },
            new std::function<void(bool)>(std::move(done)));
      },
      30000);
}

void TrimEngineProcesses() {
  RunOnMainLoop(
      [](std::function<void(bool)> done) {
        for (GtkWebView* view : EngineState().views) view->TrimMemory();
        done(true);
      },
      5000);
}

namespace {

// The X window of a window of the toolkit, or 0 (not realised, not X11).
::Window XWindowOf(GtkWidget* toplevel, Display** display) {
  GdkWindow* gw = gtk_widget_get_window(toplevel);
  if (gw == nullptr || !GDK_IS_X11_WINDOW(gw)) return 0;
  *display = GDK_WINDOW_XDISPLAY(gw);
  return GDK_WINDOW_XID(gw);
}

// The pixel value of an opaque colour in the window's visual.
unsigned long PixelOf(GdkVisual* visual, const GdkRGBA& c) {
  const auto channel = [](double value, void (*details)(GdkVisual*, guint32*, gint*, gint*),
                          GdkVisual* v, guint32* maskOut) {
    guint32 mask = 0;
    gint shift = 0, precision = 0;
    details(v, &mask, &shift, &precision);
    *maskOut = mask;
    const unsigned long top = (1ul << precision) - 1;
    return (static_cast<unsigned long>(std::lround(std::clamp(value, 0.0, 1.0) * top)) << shift) &
           mask;
  };
  guint32 r = 0, g = 0, b = 0;
  unsigned long pixel = channel(c.red, gdk_visual_get_red_pixel_details, visual, &r) |
                        channel(c.green, gdk_visual_get_green_pixel_details, visual, &g) |
                        channel(c.blue, gdk_visual_get_blue_pixel_details, visual, &b);
  // The bits of no colour are the alpha of a 32-bit visual: opaque.
  if (gdk_visual_get_depth(visual) == 32)
    pixel |= ~static_cast<unsigned long>(r | g | b) & 0xffffffffu;
  return pixel;
}

// What the X server shows where the window is exposed before the toolkit has painted there (as
// the window comes on screen, and after it is uncovered): the page's background colour, never
// black.
void ShowColourBeneath(GtkWidget* toplevel, const GdkRGBA& colour) {
  Display* display = nullptr;
  const ::Window xid = XWindowOf(toplevel, &display);
  if (xid == 0) return;
  XSetWindowBackground(display, xid, PixelOf(gtk_widget_get_visual(toplevel), colour));
}

// A window waiting for the first frames of its views.
struct FrameWait {
  FrameWait(GCancellable* c, GtkWidget* top, std::function<void()> d)
      : cancel(G_CANCELLABLE(g_object_ref(c))),
        toplevel(GTK_WIDGET(g_object_ref(top))),
        drawn(std::move(d)) {}
  ~FrameWait() {
    g_object_unref(cancel);
    g_object_unref(toplevel);
  }
  GCancellable* cancel;
  GtkWidget* toplevel;
  std::function<void()> drawn;
  GdkRGBA background{1, 1, 1, 1};  // the page's of the first view to answer
  bool backgroundKnown = false;
  int pending = 0;
  bool done = false;

  void Finish() {
    if (done || g_cancellable_is_cancelled(cancel)) return;
    done = true;
    // Should no view have answered yet (a slow or stuck engine), what comes on screen until they
    // draw is the pages' colour, as after an answer, never the X server's black.
    if (!backgroundKnown) ShowColourBeneath(toplevel, background);
    drawn();
  }
};

using FrameWaitRef = std::shared_ptr<FrameWait>;

// One view's part of a wait.
struct ViewFrames {
  FrameWaitRef wait;
};

// The view's object while it lives; nothing once it is gone.
GtkWebView* ViewOf(gpointer widget) {
  return static_cast<GtkWebView*>(g_object_get_data(G_OBJECT(widget), kViewKey));
}

// The page's background colour (the root's, else the body's, else none: the engine's own), once
// two of its animation frames have passed: the engine runs them only while it renders the page
// for the view on show. In a world of its own, the page's scripts neither see nor disturb it.
constexpr const char* kPageBackground =
    "const colour = e => e ? getComputedStyle(e).backgroundColor : '';"
    "const clear = c => !c || c === 'transparent' || /^rgba\\(.*,\\s*0\\)$/.test(c);"
    "let c = colour(document.documentElement);"
    "if (clear(c)) c = colour(document.body);"
    "if (clear(c)) c = '';"
    "return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(c))));";

void OnPageBackground(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ViewFrames> frames(static_cast<ViewFrames*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  // A page that cannot answer (its process gone) is looked at all the same.
  if (error != nullptr) g_error_free(error);
  const FrameWaitRef& wait = frames->wait;
  if (wait->done || g_cancellable_is_cancelled(wait->cancel)) {
    if (value != nullptr) g_object_unref(value);
    return;
  }
  GtkWebView* view = ViewOf(source);
  if (value != nullptr) {
    if (view != nullptr && jsc_value_is_string(value)) {
      gchar* text = jsc_value_to_string(value);
      view->SetPageBackground(text);
      g_free(text);
    }
    g_object_unref(value);
  }
  if (view == nullptr) return;
  // The window's exposures show the page's colour from now on, whatever comes.
  if (!wait->backgroundKnown) {
    wait->background = view->PageBackground();
    wait->backgroundKnown = true;
  }
  ShowColourBeneath(wait->toplevel, wait->background);
  gtk_widget_queue_draw(GTK_WIDGET(source));
  // Each tick of the window's clock looks at what the view would draw now, until its frame is
  // whole.
  gtk_widget_add_tick_callback(
      GTK_WIDGET(source),
      [](GtkWidget* widget, GdkFrameClock*, gpointer data) -> gboolean {
        auto* frames = static_cast<ViewFrames*>(data);
        const FrameWaitRef& wait = frames->wait;
        if (wait->done || g_cancellable_is_cancelled(wait->cancel)) return G_SOURCE_REMOVE;
        GtkWebView* view = ViewOf(widget);
        if (view != nullptr && !view->DrawsWholeFrame()) {
          gtk_widget_queue_draw(widget);
          return G_SOURCE_CONTINUE;
        }
        if (--wait->pending == 0) wait->Finish();
        return G_SOURCE_REMOVE;
      },
      frames.release(), [](gpointer data) { delete static_cast<ViewFrames*>(data); });
}

}  // namespace

bool AwaitViewsDrawn(GtkOverlay* overlay, GCancellable* cancel, std::function<void()> drawn) {
  std::vector<GtkWebView*> views;
  GList* children = gtk_container_get_children(GTK_CONTAINER(overlay));
  for (GList* l = children; l != nullptr; l = l->next) {
    auto* view = static_cast<GtkWebView*>(g_object_get_data(G_OBJECT(l->data), kViewKey));
    // A view the window keeps hidden draws nothing and holds nothing back.
    if (view != nullptr && view->RevealsWhenDrawn() &&
        gtk_widget_get_visible(GTK_WIDGET(l->data))) {
      views.push_back(view);
    }
  }
  g_list_free(children);
  if (views.empty()) return false;
  auto wait =
      std::make_shared<FrameWait>(cancel, gtk_widget_get_toplevel(GTK_WIDGET(overlay)), drawn);
  wait->pending = static_cast<int>(views.size());
  wait->background = views.front()->PageBackground();
  for (GtkWebView* view : views) {
    webkit_web_view_call_async_javascript_function(view->view(), kPageBackground, -1, nullptr,
                                                   "mrvq-frames", nullptr, cancel, OnPageBackground,
                                                   new ViewFrames{wait});
  }
  // Should a view never draw its page (an engine that does not answer), the window comes on
  // screen all the same, showing the page's colour where the view has drawn nothing.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, kFrameWaitMs,
      [](gpointer data) -> gboolean {
        (*static_cast<FrameWaitRef*>(data))->Finish();
        return G_SOURCE_REMOVE;
      },
      new FrameWaitRef(wait), [](gpointer data) { delete static_cast<FrameWaitRef*>(data); });
  return true;
}

gboolean PlaceBrowserView(GtkOverlay*, GtkWidget* child, GdkRectangle* allocation, gpointer) {
  auto* rect = static_cast<RECT*>(g_object_get_data(G_OBJECT(child), kRectKey));
  if (rect == nullptr) return FALSE;
  allocation->x = rect->left;
  allocation->y = rect->top;
  allocation->width = std::max(1, rect->Width());
  allocation->height = std::max(1, rect->Height());
  return TRUE;
}

std::unique_ptr<NativeBrowser> CreateWebView(GtkOverlay* overlay, HWND parent,
                                             const BrowserParams& params) {
  return std::make_unique<GtkWebView>(overlay, parent, params);
}

}  // namespace platform::gtk
