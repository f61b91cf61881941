#include "platform/win32/Win32Browser.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/Origin.h"
#include "platform/Platform.h"
#include "platform/win32/api/Shell.h"
#include "platform/win32/api/WebBrowser.h"
#include "web/CJSDispatch.h"

namespace platform::win32 {
namespace {

// The control's document mode for this program: the newest engine's standards mode, as pages
// of today expect (without it the control shows every page as the engine of 2006 did).
constexpr uint32_t kEdgeStandardsMode = 11001;

std::string ExecutableBaseName() {
  const std::string path = w32::ModuleFileName();
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

w32::WebRect ToWebRect(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

class Win32Browser;
// The live views, for the loop's keyboard messages (user-interface thread only).
std::vector<Win32Browser*>& LiveViews() {
  static std::vector<Win32Browser*> views;
  return views;
}

class Win32Browser final : public NativeBrowser,
                           private w32::WebBrowserEvents,
                           private w32::ScriptObject {
 public:
  Win32Browser(HWND parent, const BrowserParams& params)
      : parent_(parent), params_(params), trusted_(params.trustedOrigins) {}

  bool Make(intptr_t nativeParent) {
    control_ = w32::WebBrowser::Create(nativeParent, ToWebRect(params_.rect), params_.noScroll,
                                       this, params_.scriptObject ? this : nullptr);
    if (control_ == nullptr) return false;
    LiveViews().push_back(this);
    return true;
  }

  ~Win32Browser() override {
    *alive_ = false;
    std::erase(LiveViews(), this);
    control_.reset();
  }

  void Navigate(const std::string& url) override {
    if (firstNavigation_) {
      // The address the view was opened on is trusted like the configured hosts.
      firstNavigation_ = false;
      const std::string origin = OriginOf(url);
      if (!origin.empty() && !IsTrustedOrigin(origin, trusted_)) trusted_.push_back(origin);
    }
    requestedUrl_ = url;
    control_->Navigate(url);
  }
  void Refresh() override { control_->Refresh(); }
  void Stop() override { control_->Stop(); }
  void SetRect(const RECT& rect) override { control_->SetRect(ToWebRect(rect)); }
  void Show(bool visible) override { control_->Show(visible); }
  void Focus() override { control_->Focus(); }
  std::string Url() const override {
    std::string url = control_->LocationUrl();
    return url.empty() ? requestedUrl_ : url;
  }
  // The control's pages run in this process, whose working set the cache clearing trims.
  void TrimMemory() override {}

  void* Control() const { return control_->Control(); }
  w32::WebBrowser& Native() { return *control_; }

 private:
  // Events are sent to the window on the user-interface thread, which answers synchronously;
  // the window may destroy the view meanwhile, so nothing of it is touched after a send.
  void Raise(BrowserEvent& e) {
    e.controlId = params_.controlId;
    platform::SendMessage(parent_, WM_BROWSEREVENT, static_cast<WPARAM>(params_.controlId),
                          reinterpret_cast<LPARAM>(&e));
  }

  bool BeforeNavigate(const std::string& url) override {
    BrowserEvent e;
    e.kind = BrowserEventKind::kBeforeNavigate;
    e.url = url;
    Raise(e);
    return e.cancel;
  }
  void NewWindow(const std::string& url, bool userGesture) override {
    BrowserEvent e;
    e.kind = BrowserEventKind::kNewWindow;
    e.url = url;
    e.userGesture = userGesture;
    Raise(e);
  }
  void NavigateComplete(const std::string& url) override {
    RaiseUrl(BrowserEventKind::kNavigateComplete, url);
  }
  void DocumentComplete(const std::string& url) override {
    RaiseUrl(BrowserEventKind::kDocumentComplete, url);
  }
  void NavigateError(const std::string& url) override {
    RaiseUrl(BrowserEventKind::kLoadFailed, url);
  }
  void TitleChange(const std::string& title) override {
    BrowserEvent e;
    e.kind = BrowserEventKind::kTitleChange;
    e.text = title;
    Raise(e);
  }
  void WindowClosing() override {
    BrowserEvent e;
    e.kind = BrowserEventKind::kWindowClosing;
    Raise(e);
  }
  void RaiseUrl(BrowserEventKind kind, const std::string& url) {
    BrowserEvent e;
    e.kind = kind;
    e.url = url;
    Raise(e);
  }

  // Trust goes by the origin of the document that would use the script object; a document of
  // no origin (about:blank, data:, a file) or none at all gets none.
  bool OffersScriptObject(const std::string& documentUrl) override {
    return params_.scriptObject && IsTrustedOrigin(OriginOf(documentUrl), trusted_);
  }

  std::optional<int32_t> IdOfName(const std::string& name) override {
    return CJSDispatch::IdOfName(name);
  }

  // A call of the page's: planned here, where the page runs, as the other systems' engines do;
  // each owner operation goes to the window with the calling document's origin, which the
  // window checks again.
  int32_t Invoke(int32_t id, const std::vector<std::string>& args,
                 std::optional<std::string>* result) override {
    std::vector<JSCall> calls;
    const int hr = CJSDispatch::Plan(id, args, result, &calls);
    const std::string origin = OriginOf(control_->DocumentUrl());
    const int controlId = params_.controlId;
    const HWND parent = parent_;
    const std::shared_ptr<bool> alive = alive_;
    for (JSCall& call : calls) {
      if (!*alive) break;  // the window closed the view during an earlier operation
      BrowserEvent e;
      e.controlId = controlId;
      e.kind = BrowserEventKind::kScriptCall;
      e.op = static_cast<int>(call.op);
      e.args = std::move(call.args);
      e.origin = origin;
      platform::SendMessage(parent, WM_BROWSEREVENT, static_cast<WPARAM>(controlId),
                            reinterpret_cast<LPARAM>(&e));
    }
    return hr;
  }

  HWND parent_;
  BrowserParams params_;
  std::vector<std::string> trusted_;
  std::unique_ptr<w32::WebBrowser> control_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool firstNavigation_ = true;
  std::string requestedUrl_;
};

}  // namespace

std::unique_ptr<NativeBrowser> CreateWin32Browser(HWND parent, intptr_t nativeParent,
                                                  const BrowserParams& params) {
  // Read by the control when the first one is made in the process.
  static const bool emulation = w32::SetBrowserEmulation(ExecutableBaseName(), kEdgeStandardsMode);
  (void)emulation;
  auto view = std::make_unique<Win32Browser>(parent, params);
  if (!view->Make(nativeParent)) return nullptr;
  return view;
}

bool PreTranslateBrowserKey(intptr_t hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message < WM_KEYDOWN || message > WM_SYSKEYUP) return false;
  for (Win32Browser* view : LiveViews()) {
    if (view->Native().Holds(hwnd)) {
      return view->Native().HandleAccelerator(hwnd, message, wParam, lParam);
    }
  }
  return false;
}

void* ControlOf(NativeBrowser& view) {
  auto* browser = dynamic_cast<Win32Browser*>(&view);
  return browser != nullptr ? browser->Control() : nullptr;
}

}  // namespace platform::win32
