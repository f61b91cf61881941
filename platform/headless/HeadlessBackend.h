// The test backend: in-process and deterministic. Windows are plain records with an offscreen
// cairo surface, time is virtual, input is injected, and every desktop service (message boxes,
// shell, hot keys, network state, processes) is recorded and answered from the test's script.
#pragma once

#include <cairo.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace platform::headless {

struct WindowRecord {
  HWND hwnd = kNoWindow;
  WindowParams params;
  RECT rect;
  std::string title;
  bool shown = false;
  int lastShowCommand = SW_HIDE;
  bool dirty = false;
  // The parts marked for the next paint; empty while `dirty` means the whole window.
  std::vector<RECT> damage;
  int paints = 0;
  // The clip box of the last paint, in client coordinates.
  RECT lastPaintBox;
  Cursor cursor = Cursor::kArrow;
  bool captured = false;
  int moveDrags = 0;
  std::vector<int> resizeDrags;  // hit codes
  bool hasIcon = false;
  int activations = 0;
  // The window's pixels: what WM_PAINT drew, or the last per-pixel-alpha image.
  cairo_surface_t* surface = nullptr;
  int layeredPushes = 0;
  std::string tooltip;  // "" when none shows
  SIZE minSize;
};

// A scripted page: what the window asked of its browser view. Its trusted origins are the page's
// own, as the engine's side knows them: the window's, and the first address's.
struct BrowserRecord {
  HWND parent = kNoWindow;
  BrowserParams params;
  std::vector<std::string> navigations;  // every Navigate, in order
  std::string url;                       // the current address
  int refreshes = 0;
  int stops = 0;
  int trims = 0;
  int focuses = 0;
  bool visible = true;
};

struct StartedProgram {
  std::string program;
  std::vector<std::string> args;
  std::string workingFolder;
};

struct TrayRecord {
  HWND hwnd;
  UINT id;
  UINT callbackMessage;
  std::string tip;
  bool hasIcon;
  std::vector<MenuItem> menu;
};

struct MenuRecord {
  HWND owner;
  std::vector<MenuItem> items;
  POINT at;
};

struct HotKeyRecord {
  HWND hwnd;
  int id;
  UINT modifiers;
  UINT vk;
  std::string description = {};
  std::string trigger = {};  // the desktop's name for the bound trigger ("" for none)
  bool asked = false;        // awaiting the desktop's answer (askHotKeys)
};

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;

  // Makes this the current backend, on the calling thread (the test's user-interface thread).
  void Install();

  // Driving the loop.
  // Dispatches posted messages and due timers until nothing is pending; paints dirty windows.
  void RunPending();
  // Moves virtual time forward by `ms`, firing every timer that falls due on the way, in order,
  // and waking workers whose sleep ends.
  void Advance(int64_t ms);

  // Worker threads waiting in Sleep for virtual time now; a test waits for a worker to settle
  // into its sleep before it moves time on.
  int SleepingWorkers() const;
  // Messages posted so far from threads other than the user-interface thread: a test follows
  // its workers' reports (animation frames, results) by them.
  int WorkerPosts() const { return workerPosts_.load(); }

  // Input, in client coordinates of the window.
  void MouseMove(HWND hwnd, POINT p);
  void MouseDown(HWND hwnd, POINT p);
  void MouseUp(HWND hwnd, POINT p);
  void Click(HWND hwnd, POINT p);
  void DoubleClick(HWND hwnd, POINT p);
  // A key press and release with the modifier keys `modifiers` (MOD_*) held; `sys` for keys
  // pressed with Alt. Answers whether a filter consumed the press.
  bool Key(HWND hwnd, UINT vk, bool sys = false, UINT modifiers = 0);
  // A global hot key registered by a window fires.
  bool FireHotKey(int id);
  // With askHotKeys set, the desktop answers registrations later, as a Wayland desktop's portal
  // does: this is its answer to the registration of `id` (posted, as kMsgHotKeyAnswer), bound
  // with the desktop's `trigger` or refused. False when no registration of `id` exists.
  bool AnswerHotKey(int id, bool bound, const std::string& trigger = "");
  // The desktop's close request (the window manager's close).
  void RequestClose(HWND hwnd);

  // Scripted pages: raise an event of the view `controlId` in window `parent` as the engine
  // would, and answer whether the window cancelled it. Nothing when there is no such view.
  std::optional<bool> PageEvent(HWND parent, int controlId, BrowserEvent event);
  const BrowserRecord* Browser(HWND parent, int controlId) const;

  // The page engine's website data clearings (the kinds of each, in order) and memory trims,
  // which workers may ask for.
  std::vector<uint32_t> WebsiteDataClears() const;
  int WebTrims() const;

  // Records.
  const WindowRecord* Window(HWND hwnd) const;
  // The first live window with this title, or kNoWindow.
  HWND FindWindow(const std::string& title) const;
  std::vector<MessageBoxRequest> messageBoxes;
  std::deque<int> messageBoxAnswers;  // answers in order; when empty the first button answers
  std::vector<std::string> openedUrls;
  std::vector<StartedProgram> started;
  bool startSucceeds = true;
  std::vector<HotKeyRecord> hotKeys;  // registered now
  std::vector<TrayRecord> trayIcons;  // shown now
  std::vector<MenuRecord> menus;      // every pop-up menu shown
  std::optional<UINT> menuChoice;     // the item the player picks in the next menu, if any
  POINT cursor{100, 100};
  // A click on the tray icon: its callback message with `mouseMessage`.
  bool ClickTray(UINT mouseMessage);
  std::vector<std::pair<UINT, UINT>> refusedHotKeys;  // (modifiers, vk) the desktop refuses
  bool askHotKeys = false;  // registrations answer kAsked; AnswerHotKey answers them
  std::vector<int64_t> uiSleeps;
  std::function<void(HWND)> onModal;  // runs when a modal dialog waits with nothing pending
  std::optional<int> quitCode;

  // Script.
  std::map<std::string, std::string> env;
  std::string modulePath = "/opt/game/mrxolbendifavq";
  SIZE screen{1920, 1080};
  RECT workArea{0, 0, 1920, 1040};
  bool networkAlive = true;
  // When set, no browser view can be made (as when the engine cannot start its web process).
  bool refuseBrowsers = false;
  std::optional<std::vector<ProcessEntry>> processes = std::vector<ProcessEntry>{};
  LocalTime startTime{2026, 12, 18, 9, 0, 0};

  // Backend.
  std::unique_ptr<NativeWindow> CreateNativeWindow(HWND hwnd, const WindowParams& params) override;
  std::unique_ptr<NativeBrowser> CreateBrowser(HWND parent, const BrowserParams& params) override;
  int RunLoop() override;
  void QuitLoop(int exitCode) override;
  void Wake() override;
  void RunModalLoop(const std::function<bool()>& done) override;
  int64_t NowMs() override;
  LocalTime LocalNow() override;
  void Sleep(int64_t ms) override;
  bool SleepUnlessStopped(int64_t ms, const std::atomic<bool>& stop) override;
  void WakeSleepers() override;
  SIZE PrimaryScreenSize() override { return screen; }
  RECT WorkArea() override { return workArea; }
  int MessageBox(const MessageBoxRequest& request) override;
  void MessageBoxModeless(const MessageBoxRequest& request) override;
  bool ClearWebsiteData(uint32_t kinds) override;
  void TrimWebProcesses() override;
  bool OpenUrl(const std::string& url) override;
  bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingFolder) override;
  bool IsNetworkAlive() override { return networkAlive; }
  std::optional<std::vector<ProcessEntry>> ListProcesses(size_t max) override;
  bool AddTrayIcon(HWND hwnd, UINT id, UINT callbackMessage, std::span<const unsigned char> png,
                   const std::string& tip, const std::vector<MenuItem>& menu) override;
  bool RemoveTrayIcon(HWND hwnd, UINT id) override;
  void TrackPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT at) override;
  POINT CursorPos() override { return cursor; }
  HotKeyResult RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk,
                              const std::string& description) override;
  bool UnregisterHotKey(HWND hwnd, int id) override;
  std::string HotKeyTrigger(HWND hwnd, int id) override;
  std::optional<std::string> GetEnv(const char* name) override;
  std::string ModulePath() override { return modulePath; }

 private:
  friend class HeadlessWindow;
  friend class HeadlessBrowser;
  std::map<std::pair<HWND, int>, BrowserRecord> browsers_;
  void PaintDirty();

  std::map<HWND, WindowRecord> windows_;
  mutable std::mutex clockMutex_;
  std::condition_variable clockChanged_;
  int64_t nowMs_ = 0;
  mutable std::mutex engineMutex_;
  std::vector<uint32_t> websiteDataClears_;
  bool websiteDataClearSucceeds_ = true;
  int webTrims_ = 0;
  int sleepingWorkers_ = 0;
  std::atomic<int> workerPosts_{0};
  bool quit_ = false;
};

}  // namespace platform::headless
