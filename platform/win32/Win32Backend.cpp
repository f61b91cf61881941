/*
 * Answers the platform's backend calls by passing them to the w32 wrappers, the posix helpers and
 * two members that keep the tray icons and the hot keys. CreateBackend makes the object and starts
 * the loop with it as the hooks, through which RunDue runs pending work and BeforeKeyMessage
 * offers keys to the browser. Platform handles become native ones through NativeHandle, where 0
 * means that there is no native window. The destructor stops the loop again.
 */
#include "platform/win32/Win32Backend.h"

#include "platform/Dispatch.h"
#include "platform/Platform.h"
#include "platform/Posix.h"
#include "platform/win32/Win32Browser.h"
#include "platform/win32/Win32HotKeys.h"
#include "platform/win32/Win32Tray.h"
#include "platform/win32/Win32Window.h"
#include "platform/win32/api/Cache.h"
#include "platform/win32/api/Window.h"

namespace platform::win32 {
namespace {

class Win32Backend : public Backend, private w32::LoopHooks {
 public:
  Win32Backend() = default;
  // Members are destroyed after this body, so the loop is stopped while tray_ and hotKeys_ still
  // exist.
  ~Win32Backend() override { w32::StopLoop(); }
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  // Hands `this` to the loop as its hooks, so the object has to stay at one address until
  // StopLoop; copying is deleted for the same object. It is apart from the constructor so that a
  // failure can be answered.
  bool Start() { return w32::StartLoop(this); }

  std::unique_ptr<NativeWindow> CreateNativeWindow(HWND hwnd, const WindowParams& p) override {
    return std::make_unique<Win32Window>(hwnd, p);
  }
  std::unique_ptr<NativeBrowser> CreateBrowser(HWND parent, const BrowserParams& p) override {
    // A parent without an entry in the window table gives 0, and no view is made for it.
    const intptr_t native = NativeHandle(parent);
    if (native == 0) return nullptr;
    return CreateWin32Browser(parent, native, p);
  }

  int RunLoop() override { return w32::RunThreadLoop(); }
  void QuitLoop(int exitCode) override { w32::QuitThreadLoop(exitCode); }
  void Wake() override { w32::WakeLoop(); }
  void RunModalLoop(const std::function<bool()>& done) override {
    // The loop takes a plain function and a context pointer, so the lambda captures nothing and
    // gets `done` through the context. `done` is passed by address, not copied, and must outlive
    // the nested loop; the const taken off here is put back inside the lambda.
    w32::RunNestedLoop(
        [](void* context) { return (*static_cast<const std::function<bool()>*>(context))(); },
        const_cast<void*>(static_cast<const void*>(&done)));
  }

  int64_t NowMs() override { return w32::MonotonicMs(); }
  LocalTime LocalNow() override { return posix::LocalNow(); }
  void Sleep(int64_t ms) override { w32::SleepMs(ms); }

  SIZE PrimaryScreenSize() override {
    // A box holds edges, not a size: left 100 and right 1380 make a width of 1280.
    const w32::Box b = w32::PrimaryScreen();
    return {b.right - b.left, b.bottom - b.top};
  }
  RECT WorkArea() override {
    const w32::Box b = w32::WorkArea();
    return {b.left, b.top, b.right, b.bottom};
  }

  int MessageBox(const MessageBoxRequest& request) override {
    const int answer = w32::ShowMessageBox(NativeHandle(request.owner), request.text,
                                           request.caption, request.type);
    // A box that could not be made answers as one closed without a choice.
    return answer == 0 ? IDCANCEL : answer;
  }
  void MessageBoxModeless(const MessageBoxRequest& request) override {
    w32::ShowMessageBoxModeless(request.text, request.caption, request.type);
  }

  // The control's website data is the session's WinInet cache, which cache clearing empties
  // itself; the control runs in this process, whose working set is trimmed with every other.
  bool ClearWebsiteData(uint32_t kinds) override {
    // A request that names neither kind has nothing to clear here and counts as done. Either bit
    // alone leads to the same call.
    if ((kinds & (kWebsiteDiskCache | kWebsiteOfflineAppCache)) == 0) return true;
    return w32::ClearUrlCache();
  }
  void TrimWebProcesses() override {}

  bool OpenUrl(const std::string& url) override {
    // Only web addresses go to the shell: anything else would start whatever handles it.
    const auto starts = [&](const char* scheme) {
      const std::string_view s(scheme);
      if (url.size() <= s.size()) return false;
      for (size_t i = 0; i < s.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != s[i]) return false;
      }
      return true;
    };
    if (!starts("http://") && !starts("https://")) return false;
    return w32::OpenAddress(url);
  }
  bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingFolder) override {
    return posix::StartDetached(program, args, workingFolder);
  }
  bool IsNetworkAlive() override { return w32::NetworkAlive(); }
  std::optional<std::vector<ProcessEntry>> ListProcesses(size_t max) override {
    return posix::ListProcesses(max);
  }

  bool AddTrayIcon(HWND hwnd, UINT id, UINT callbackMessage, std::span<const unsigned char> png,
                   const std::string& tip, const std::vector<MenuItem>& menu) override {
    return tray_.AddTrayIcon(hwnd, id, callbackMessage, png, tip, menu);
  }
  bool RemoveTrayIcon(HWND hwnd, UINT id) override { return tray_.RemoveTrayIcon(hwnd, id); }
  void TrackPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT at) override {
    tray_.TrackPopupMenu(owner, items, at);
  }
  POINT CursorPos() override { return {w32::CursorX(), w32::CursorY()}; }

  HotKeyResult RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk,
                              const std::string& description) override {
    return hotKeys_.RegisterHotKey(hwnd, id, modifiers, vk, description);
  }
  bool UnregisterHotKey(HWND hwnd, int id) override { return hotKeys_.UnregisterHotKey(hwnd, id); }
  std::string HotKeyTrigger(HWND hwnd, int id) override { return hotKeys_.HotKeyTrigger(hwnd, id); }

  std::optional<std::string> GetEnv(const char* name) override { return posix::GetEnv(name); }
  std::string ModulePath() override { return posix::ExecutablePath(); }

 private:
  // The hook returns a plain integer, so -1 stands for no next time.
  int64_t RunDue() override {
    const std::optional<int64_t> next = dispatch::RunPending();
    return next ? *next : -1;
  }
  // The hook returns nothing, so the browser's answer cannot hold the message back here.
  void BeforeKeyMessage(intptr_t window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam) override {
    PreTranslateBrowserKey(window, message, wParam, lParam);
  }

  // The notification-area icons and the pop-up menus, and the global hot keys, each with a
  // native window of its own for the shell's and the system's reports.
  Tray tray_;
  HotKeys hotKeys_;
};

}  // namespace

std::unique_ptr<Backend> CreateBackend() {
  auto backend = std::make_unique<Win32Backend>();
  // On failure the unique_ptr destroys the backend, so StopLoop also runs after a StartLoop that
  // failed and has to bear that.
  if (!backend->Start()) return nullptr;
  return backend;
}

}  // namespace platform::win32
