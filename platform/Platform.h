// The platform's services for the system: clock, screen, message boxes, shell, network state,
// hot keys, folders, processes and the message loop. Each forwards to the backend in use.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Backend.h"
#include "platform/Win.h"

namespace platform {

// Clock.
int64_t NowMs();
LocalTime LocalNow();
// Blocks the calling thread for `ms` milliseconds of the platform's clock.
void Sleep(int64_t ms);
// Sleeps `ms` milliseconds of the platform's clock unless `stop` is set and WakeSleepers is
// called: a worker's sleep that the program's exit can cut short. Answers true when the whole
// time passed, false when it was woken with `stop` set.
bool SleepUnlessStopped(int64_t ms, const std::atomic<bool>& stop);
// Wakes every SleepUnlessStopped in progress to look at its flag; from any thread.
void WakeSleepers();

// Real time since the process started, in milliseconds, whatever the platform's clock; for
// diagnostics only.
double MillisecondsSinceProcessStart();

// Screen.
SIZE PrimaryScreenSize();
RECT WorkArea();

// A modal message box; answers IDOK, IDCANCEL, IDYES or IDNO. `owner` may be kNoWindow.
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type);

// A message box that blocks no window: other windows keep working and further boxes may open
// beside it. Any thread may ask for one; the call returns at once and nobody waits for the answer.
void MessageBoxModeless(std::string_view text, std::string_view caption, UINT type);

// Opens an address in the default browser. Only http and https addresses are opened; anything
// else is dropped and answers false.
bool OpenUrl(std::string_view url);
bool IsWebAddress(std::string_view url);
// The longest address a panel of the game window loads (the payment and chat pages).
inline constexpr size_t kMaxPanelAddressBytes = 8192;
// A web address (IsWebAddress) of at most kMaxPanelAddressBytes.
bool IsPanelAddress(std::string_view url);
// Starts `program` detached, with `parameters` split into arguments as a Windows command line is
// split, in `workingFolder` (the caller's folder when empty).
bool StartDetached(const std::string& program, std::string_view parameters,
                   const std::string& workingFolder);

bool IsNetworkAlive();

bool AddTrayIcon(HWND hwnd, UINT id, UINT callbackMessage, std::span<const unsigned char> png,
                 const std::string& tip, const std::vector<MenuItem>& menu);
bool RemoveTrayIcon(HWND hwnd, UINT id);
void TrackPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT at);
POINT GetCursorPos();

// Global hot keys. A key registered for `hwnd` under `id` (MOD_* `modifiers`, virtual key `vk`)
// reaches `hwnd` as WM_HOTKEY with wParam = `id`, whichever program has the keyboard.
//
// On X11 the program grabs the key itself and the answer is immediate. A Wayland desktop
// grabs keys for its programs: where its portal offers global shortcuts, the key is also asked
// of the desktop, shown to the player as `description`. The desktop may let the player confirm
// the key or choose another, so the answer comes later: RegisterHotKey answers kAsked, and
// kMsgHotKeyAnswer follows, to `hwnd`, within kHotKeyAnswerMs. Until then the key works as
// the X11 grab makes it work (while the program's own windows have the keyboard). A desktop
// that does not answer in time leaves the X11 grab as the answer.
HotKeyResult RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk,
                            std::string_view description = {});
// The desktop's answer to a registration that answered kAsked: wParam = the hot key's id,
// lParam = 1 when the key is registered, 0 when the desktop refused it (the player cancelled);
// after a refusal nothing stays registered under the id. The desktop may also send one unasked
// with lParam = 1 when the trigger it holds for a registered key changes (the player changed it
// in the desktop's settings, or a late answer). HotKeyTrigger names the trigger then.
inline constexpr UINT kMsgHotKeyAnswer = WM_APP + 1;
inline constexpr int64_t kHotKeyAnswerMs = 30000;
// The desktop's own name for the trigger it bound to hot key `id` of `hwnd` (its portal's
// trigger description, which may be another key than the one asked for); "" when the desktop
// named none, as with the X11 grab.
std::string HotKeyTrigger(HWND hwnd, int id);
// The modifier keys (MOD_SHIFT, MOD_CONTROL, MOD_ALT) held as of the key message being handled,
// as the desktop reported them with it.
UINT GetKeyModifiers();
bool UnregisterHotKey(HWND hwnd, int id);

// Message loop.
int RunMessageLoop();
void PostQuitMessage(int exitCode);
// Posts a message from any thread; dropped when `hwnd` is gone at dispatch. False when hwnd is
// kNoWindow.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Sends a message on the user-interface thread; 0 when the window does not exist.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool IsUiThread();
// Runs `task` on the user-interface thread at its next dispatch; any thread may post one. Tasks
// still queued when the loop ends are dropped.
void PostTask(std::function<void()> task);

// The running executable: its full path, and its folder with a trailing "/".
std::string GetModulePath();
std::string GetModuleDir();

// True when something (a file or a folder) exists at `path`.
bool FileExists(const std::string& path);

// Running processes (at most `max`), or nothing when they cannot be listed.
std::optional<std::vector<ProcessEntry>> ListProcesses(size_t max);

}  // namespace platform
