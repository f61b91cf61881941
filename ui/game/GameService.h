// The game window's customer-service connection as plain pieces: the split of the
// customer-service parameter, the texts handed to the user-interface thread with their messages,
// the library's notice callback, the request for the chat address, and the VIP button's blinker.
//
// Threads: the library calls its callback on a thread of its own; every call into the library is
// made on the user-interface thread (the library answers at once). The callback and the VIP
// button's blinker touch no window: they post to the game window's handle (a post to a window
// that is gone is dropped) and what they share with the window lives in a ServiceWorkerState
// that outlives it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Win.h"
#include "ui/game/CServiceLibrary.h"

// Messages of the connection, posted to the game window.
// The chat page address is known (wParam: 1 when the player asked, 0 when the library did;
// lParam: the parcel with the address): open the chat panel.
inline constexpr UINT kMsgChatLinked = WM_USER + 203;  // 1227
// The library has a notice (lParam: the parcel with its text): blink.
inline constexpr UINT kMsgServiceNotice = WM_USER + 205;  // 1229
// Close the chat (from the chat panel).
inline constexpr UINT kMsgCloseChat = WM_USER + 206;  // 1230
// The blinker's frames: wParam 1 shows the VIP button, 0 leaves it out.
inline constexpr UINT kMsgVipBlinkFrame = WM_USER + 307;
// A blinker ended with the window still open: the caption is drawn again.
inline constexpr UINT kMsgVipBlinkEnd = WM_USER + 308;

inline constexpr int kVipBlinkStepMs = 600;
// The VIP button's blinker starts once the window is on show; until then it looks again at this
// interval.
inline constexpr UINT_PTR kVipBlinkTimer = 1002;

// The one message the customer-service binding shows.
inline constexpr const char* kServiceExportMissingText = "DLL函数寻找失败！";

using ServiceFields = std::array<std::string, 7>;

// The seven fields of a customer-service parameter, each ending at a "|": text after the last
// "|" is not used, and fields for which no "|" is left are empty. Nothing for an empty parameter
// or one without "|".
std::optional<ServiceFields> SplitServiceParam(std::string_view parameter);

// What the library is asked for the chat address with.
struct ServiceAccount {
  std::string site;
  std::string player;   // the first field
  std::string account;  // the second field
};

struct ServiceWorkerState {
  explicit ServiceWorkerState(HWND w) : window(w) {}
  const HWND window;
  // Open while the window lives; closed when it goes, and every blinker stops at its next look.
  std::atomic<bool> blinkGate{true};
  std::atomic<int> vipBlinking{0};
  // 1 once the library was asked for the chat address; back to 0 when the chat closes.
  std::atomic<int> serviceLinked{0};
  // True while the window's blinker runs; guarded by the blinkers' lock.
  bool blinkerRunning = false;
};

// Texts handed to the user-interface thread with the message that carries their number: a
// parcel is put by the posting thread and taken by the window, once. Parcels of a window that
// is gone are dropped with it, and none is put for it afterwards (0: no parcel).
LPARAM PutServiceParcel(HWND to, std::string text);
std::string TakeServiceParcel(LPARAM parcel);
void DropServiceParcels(HWND window);
size_t PendingServiceParcels();

// The window the library's notices go to: the game window created last, until it goes.
void SetServiceTarget(HWND window);
// True when `window` was the target.
bool ReleaseServiceTarget(HWND window);
// The most of a notice's text the program keeps (a character that does not fit whole is left
// out): a notice names at most a chat page address.
inline constexpr size_t kMaxServiceNoticeBytes = 8192;

// The callback given to the library: copies the text (its first kMaxServiceNoticeBytes), hands
// it to the target window with message 1229; answers 1 when it was posted, 0 when no window
// takes notices (the game window is gone, or the program is ending). While one notice waits for
// the window, further ones replace its text instead of queueing.
int32_t ServiceCallback(const char* text);

// "setlnk" for `account`, then the address goes to `target` with message 1227 and `showFlag`;
// `state->serviceLinked` becomes 1. An answer that is no panel address (http or https, at most
// platform::kMaxPanelAddressBytes) is not posted. False (and nothing posted) when "setlnk" is
// missing.
bool RequestServiceLink(const ServiceAccount& account, HWND target, int showFlag,
                        ServiceWorkerState* state);

// Starts the window's blinker unless it runs already: while the button blinks it posts a frame
// every 600 ms, the button shown and left out in turn.
void StartVipBlink(std::shared_ptr<ServiceWorkerState> state);
// Blinkers whose thread has not ended yet.
int RunningVipBlinkers();

namespace net {
struct HeartbeatControl;
}
// Starts one heartbeat reporter for the player (the UTF-8 fields 2, 3 and 4). The game window
// starts its reporters through here; tests put a recorder in place of the network.
using HeartbeatStarter = std::function<void(
    const std::string& portalHost, const std::string& userId, const std::string& gameId,
    const std::string& fId, std::shared_ptr<net::HeartbeatControl> control)>;
void StartServiceHeartbeat(const std::string& portalHost, const std::string& userId,
                           const std::string& gameId, const std::string& fId,
                           std::shared_ptr<net::HeartbeatControl> control);
// Replaces the starter (an empty one puts the network's back); answers the one it replaced.
HeartbeatStarter SetHeartbeatStarterForTesting(HeartbeatStarter starter);

// At program exit, after the windows are gone: from here on no notice of the library reaches the
// platform, and every blinker has ended.
void ShutdownCustomerService();
