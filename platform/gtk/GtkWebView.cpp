#include "platform/gtk/GtkWebView.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>

#include "platform/Dispatch.h"
#include "platform/FileNames.h"
#include "platform/Folders.h"
#include "platform/Origin.h"
#include "platform/Platform.h"
#include "platform/Resources.h"

namespace platform::gtk {
namespace {

constexpr const char* kRectKey = "mrvq-browser-rect";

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
    base = GetSpecialFolderPath(SpecialFolder::kInternetCache);
    if (base.empty()) return "";
    // The cache folder's parents may not exist on a fresh account.
    std::string parent = base.substr(0, base.rfind('/'));
    ::mkdir(parent.c_str(), 0700);
  }
  if (!PrivateFolder(base)) return "";
  const std::string folder = base + "/webext";
  if (!PrivateFolder(folder)) return "";
  const std::string target = folder + "/libmrvqbridge.so";
  const std::string temp = folder + "/.libmrvqbridge.so.new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return "";
  size_t done = 0;
  while (done < so.size()) {
    const ssize_t n = ::write(fd, so.data() + done, so.size() - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      ::close(fd);
      ::unlink(temp.c_str());
      return "";
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return "";
  }
  return folder;
}

// --- The engine's context, shared by every view ----------------------------------------------

struct Engine {
  WebKitWebContext* context = nullptr;
  std::string extensionFolder;
  std::set<std::string> trusted;  // every origin any window trusts, for new web processes
};

void InitializeExtensions(WebKitWebContext* context, gpointer data) {
  auto* engine = static_cast<Engine*>(data);
  if (engine->extensionFolder.empty()) return;
  webkit_web_context_set_web_extensions_directory(context, engine->extensionFolder.c_str());
  GVariantBuilder origins;
  g_variant_builder_init(&origins, G_VARIANT_TYPE("as"));
  for (const std::string& o : engine->trusted) g_variant_builder_add(&origins, "s", o.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 g_variant_new("(as)", &origins));
}

Engine& TheEngine() {
  static Engine engine;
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

// --- One view ---------------------------------------------------------------------------------

class GtkWebView : public NativeBrowser {
 public:
  GtkWebView(GtkOverlay* overlay, HWND parent, const BrowserParams& params)
      : parent_(parent), params_(params) {
    Engine& engine = TheEngine();
    for (const std::string& o : params.trustedOrigins) engine.trusted.insert(o);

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

    g_object_set_data_full(G_OBJECT(view_), kRectKey, new RECT(params.rect),
                           [](gpointer p) { delete static_cast<RECT*>(p); });
    gtk_overlay_add_overlay(overlay, GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    cancel_ = g_cancellable_new();
    SendPageSetup(true);
  }

  ~GtkWebView() override {
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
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
        params_.trustedOrigins.push_back(origin);
        TheEngine().trusted.insert(origin);
        SendPageSetup(false);
      }
    }
    if (!ready_) {
      // The page learns whom to trust before its first document; the load waits for that.
      pendingUrl_ = url;
      return;
    }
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
  std::string Url() const override {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri != nullptr ? uri : (pendingUrl_.empty() ? "" : pendingUrl_);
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

  // Tells the web process whether this page has a script object and which origins it trusts.
  void SendPageSetup(bool first) {
    GVariantBuilder origins;
    g_variant_builder_init(&origins, G_VARIANT_TYPE("as"));
    for (const std::string& o : params_.trustedOrigins) {
      g_variant_builder_add(&origins, "s", o.c_str());
    }
    WebKitUserMessage* msg = webkit_user_message_new(
        "mrvq.page", g_variant_new("(bas)", params_.scriptObject ? TRUE : FALSE, &origins));
    if (first) {
      webkit_web_view_send_message_to_page(view_, msg, cancel_, OnSetupReply, this);
    } else {
      webkit_web_view_send_message_to_page(view_, msg, nullptr, nullptr, nullptr);
    }
  }

  static void OnSetupReply(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    WebKitUserMessage* reply =
        webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (reply != nullptr) g_object_unref(reply);
    const bool cancelled =
        error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error != nullptr) g_error_free(error);
    if (cancelled) return;  // the view is gone
    auto* self = static_cast<GtkWebView*>(data);
    self->ready_ = true;
    if (!self->pendingUrl_.empty()) {
      const std::string url = std::move(self->pendingUrl_);
      self->pendingUrl_.clear();
      webkit_web_view_load_uri(self->view_, url.c_str());
    }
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
    e.kind = BrowserEventKind::kBeforeNavigate;
    e.mainFrame = webkit_navigation_action_get_frame_name(action) == nullptr;
    self->Raise(e);
    if (e.cancel) {
      webkit_policy_decision_ignore(decision);
    } else {
      webkit_policy_decision_use(decision);
    }
    return TRUE;
  }

  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    BrowserEvent e;
    e.url = uri != nullptr ? uri : "";
    if (event == WEBKIT_LOAD_STARTED) {
      self->loadFailed_ = false;
      // A new document may live in a new web process, which must learn the page's setup too.
      self->SendPageSetup(false);
    } else if (event == WEBKIT_LOAD_COMMITTED) {
      e.kind = BrowserEventKind::kNavigateComplete;
      self->Raise(e);
    } else if (event == WEBKIT_LOAD_FINISHED && !self->loadFailed_) {
      // A load that failed ends too, but with no document: nothing completed.
      e.kind = BrowserEventKind::kDocumentComplete;
      self->Raise(e);
    }
  }

  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                               gpointer data) {
    // A load the page itself replaced (a new navigation, a stop) is not a failed document.
    if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
      static_cast<GtkWebView*>(data)->loadFailed_ = true;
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
    if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(siasx)"))) {
      return TRUE;
    }
    const char* origin = nullptr;
    gint32 op = -1;
    GVariantIter* args = nullptr;
    gint64 sentUs = 0;
    g_variant_get(params, "(&siasx)", &origin, &op, &args, &sentUs);
    BrowserEvent e;
    e.kind = BrowserEventKind::kScriptCall;
    e.origin = origin;
    e.op = op;
    e.sentUs = sentUs;
    const char* arg = nullptr;
    while (g_variant_iter_loop(args, "&s", &arg)) e.args.emplace_back(arg);
    g_variant_iter_free(args);
    self->Raise(e);
    return TRUE;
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
      self->SendPageSetup(false);
      webkit_web_view_reload(view);
    }
  }

  HWND parent_;
  BrowserParams params_;
  WebKitWebView* view_ = nullptr;
  GCancellable* cancel_ = nullptr;
  bool ready_ = false;
  bool firstNavigation_ = true;
  std::string pendingUrl_;
  int64_t lastCrashMs_ = -1;
  bool loadFailed_ = false;
};

}  // namespace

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
