// What a backend provides under the platform API: native windows, the loop, the clock and the
// desktop services. The system never sees this interface; it calls the platform's free functions
// and CWnd, which forward here. A backend reports to the system only through the dispatch
// functions of platform/Dispatch.h, never by calling into a window.
#pragma once

#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Browser.h"
#include "platform/Win.h"

namespace platform {

struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

struct ProcessEntry {
  int pid = 0;
  std::string exeName;  // base file name of the executable, or "" when it cannot be read
};

struct MenuItem {
  UINT id = 0;
  std::string text;
};

// How a global hot key's registration stands when RegisterHotKey returns.
enum class HotKeyResult {
  kRefused,     // the desktop refused it (another program holds it); nothing stays registered
  kRegistered,  // it works now
  kAsked,       // the desktop answers later, with kMsgHotKeyAnswer (Platform.h) to the window
};

enum class Cursor { kArrow, kHand, kSizeWE, kSizeNS, kSizeNWSE, kSizeNESW };

struct WindowParams {
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect;               // screen coordinates
  HWND owner = kNoWindow;  // the window above it (parent or owner)
};

// One native window. The core keeps the window's rectangle, visibility and text; the native
// window only mirrors them on screen.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual void SetTitle(std::string_view title) = 0;
  virtual void SetGeometry(const RECT& screenRect) = 0;
  virtual void Show(int showCommand) = 0;  // SW_HIDE, SW_SHOW, SW_MINIMIZE, SW_MAXIMIZE, ...
  virtual void Invalidate() = 0;
  // Marks a part of the window (client coordinates, within the window) for the next paint; the
  // paint's context is clipped to what was marked. A backend that cannot mark parts repaints all.
  virtual void InvalidateRect(const RECT& /*rect*/) { Invalidate(); }
  virtual void UpdateNow() = 0;
  // Per-pixel-alpha content: the whole window image, premultiplied ARGB32.
  virtual void PushLayered(cairo_surface_t* image) = 0;
  // The same, when only `parts` (window coordinates) of the image differ from the last push of
  // an image of the same size; a backend that cannot update parts pushes it all.
  virtual void PushLayeredParts(cairo_surface_t* image, std::span<const RECT> /*parts*/) {
    PushLayered(image);
  }
  virtual void SetIcon(std::span<const unsigned char> png) = 0;
  virtual void SetCursor(Cursor cursor) = 0;
  virtual void BeginMoveDrag() = 0;
  virtual void BeginResizeDrag(int hitCode) = 0;
  virtual void SetCapture(bool on) = 0;
  // Raises the window and gives it the keyboard focus; never maps a hidden window.
  virtual void Activate() = 0;
  // The text the desktop shows as the window's tooltip while the pointer rests on it; "" shows
  // none.
  virtual void SetTooltip(std::string_view /*text*/) {}
  // The smallest size the user can resize the window to.
  virtual void SetMinSize(SIZE /*size*/) {}
};

// A scripted or real answer to a message box.
struct MessageBoxRequest {
  HWND owner = kNoWindow;
  std::string text;
  std::string caption;
  UINT type = MB_OK;
  bool modeless = false;  // blocks no window; nobody waits for the answer
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual std::unique_ptr<NativeWindow> CreateNativeWindow(HWND hwnd,
                                                           const WindowParams& params) = 0;
  // A browser view in window `parent`; nothing when no view can be made.
  virtual std::unique_ptr<NativeBrowser> CreateBrowser(HWND parent,
                                                       const BrowserParams& params) = 0;

  // The loop. RunLoop returns after QuitLoop; Wake may be called from any thread and makes the
  // loop look at the message queue and the timers again.
  virtual int RunLoop() = 0;
  virtual void QuitLoop(int exitCode) = 0;
  virtual void Wake() = 0;
  // Runs the loop nested until `done` answers true (modal dialogs).
  virtual void RunModalLoop(const std::function<bool()>& done) = 0;

  // Clock: a monotonic millisecond count, the local wall-clock time, and sleeping.
  virtual int64_t NowMs() = 0;
  virtual LocalTime LocalNow() = 0;
  virtual void Sleep(int64_t ms) = 0;
  // Sleeps like Sleep, but ends early once `stop` is true and WakeSleepers has been called since
  // it was set; answers true when the whole time passed. The default waits on the real
  // monotonic clock.
  virtual bool SleepUnlessStopped(int64_t ms, const std::atomic<bool>& stop);
  // Makes every SleepUnlessStopped in progress look at its flag again; any thread.
  virtual void WakeSleepers();

  virtual SIZE PrimaryScreenSize() = 0;
  virtual RECT WorkArea() = 0;

  virtual int MessageBox(const MessageBoxRequest& request) = 0;
  // A message box that blocks no window and returns at once (user-interface thread).
  virtual void MessageBoxModeless(const MessageBoxRequest& request) = 0;

  // The page engine's website data and memory (see Browser.h); any thread.
  virtual bool ClearWebsiteData(uint32_t kinds) = 0;
  virtual void TrimWebProcesses() = 0;

  // Shell: open an http or https address in the default browser; start a program detached.
  virtual bool OpenUrl(const std::string& url) = 0;
  virtual bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workingFolder) = 0;

  virtual bool IsNetworkAlive() = 0;

  // Running processes, at most `max` of them; nothing when they cannot be listed.
  virtual std::optional<std::vector<ProcessEntry>> ListProcesses(size_t max) = 0;

  // The notification-area icon. Clicks on it are posted to `hwnd` as `callbackMessage` with
  // wParam = `id` and lParam = the mouse message (WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, ...). Where
  // the desktop shows the icon's menu itself, it shows `menu` and posts the chosen item's
  // WM_COMMAND to `hwnd`.
  virtual bool AddTrayIcon(HWND hwnd, UINT id, UINT callbackMessage,
                           std::span<const unsigned char> png, const std::string& tip,
                           const std::vector<MenuItem>& menu) = 0;
  virtual bool RemoveTrayIcon(HWND hwnd, UINT id) = 0;
  // Shows a pop-up menu at a screen point; the chosen item's WM_COMMAND is posted to `owner`.
  virtual void TrackPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT at) = 0;
  virtual POINT CursorPos() = 0;

  // Global hot keys: `modifiers` are MOD_* flags, `vk` a virtual-key code, `description` what
  // the key does, for a desktop that shows its shortcuts (see platform::RegisterHotKey).
  virtual HotKeyResult RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk,
                                      const std::string& description) = 0;
  virtual bool UnregisterHotKey(HWND hwnd, int id) = 0;
  // The desktop's name for the trigger it bound to a registered hot key; "" when it named none.
  virtual std::string HotKeyTrigger(HWND hwnd, int id) = 0;

  // The environment the special folders are computed from (HOME, XDG_*), and the path of the
  // running executable.
  virtual std::optional<std::string> GetEnv(const char* name) = 0;
  virtual std::string ModulePath() = 0;
};

// The backend in use; set once by main (or a test) before any window exists.
void SetBackend(Backend* backend);
Backend& CurrentBackend();
bool HasBackend();

}  // namespace platform
