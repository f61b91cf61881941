// The heartbeat reporter: while the player is connected to customer service, a worker tells the
// portal once a minute that the player is still there, for as long as the portal's answer holds a
// "1". Each start for other values runs one more independent reporter, up to a few at once.
// Reporters never touch a window: what they share with the game window is a HeartbeatControl that
// outlives both, and the program's exit ends every reporter at once, asleep or in the middle of a
// request.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/CHttpClient.h"

namespace net {

// Shared between the game window and its reporters; outlives both. The window clears `running`
// when the chat ends; each reporter stops at its next look (before its next report).
struct HeartbeatControl {
  std::atomic<int> running{1};
};

inline constexpr int64_t kHeartbeatIntervalMs = 60000;
// Reporters that report at once, whatever a page asks: each holds a thread, a connection and a
// wake-up socket pair of its own.
inline constexpr int kMaxHeartbeats = 4;

// The report address on `portalHost` ("host" or "host:port"). The three values are code page 936
// bytes; each byte that would change the address (controls, space, "\"", "#", "%", "&", "+",
// "=", "?", "<", ">", "\\", "^", "`", "{", "|", "}", and every byte of 0x80 or more) is
// percent-encoded, so plain ids go out exactly as they are.
std::string HeartbeatUrl(std::string_view portalHost, std::string_view userId,
                         std::string_view gameId, std::string_view fId);

// Makes the HTTP client a reporter uses; tests put a scripted client here.
using HttpClientFactory = std::function<std::unique_ptr<CHttpClient>()>;

// Starts one reporter thread and returns at once; true when one started. Values are the UTF-8
// fields as the window holds them (converted to code page 936 inside). Nothing starts for values
// a reporter already reports, nor while kMaxHeartbeats report, nor for a stopped control, nor
// while StopAllHeartbeats runs. Reporters whose control was stopped end at once here.
bool StartHeartbeat(const std::string& portalHost, const std::string& userId,
                    const std::string& gameId, const std::string& fId,
                    std::shared_ptr<HeartbeatControl> control);
bool StartHeartbeat(const std::string& portalHost, const std::string& userId,
                    const std::string& gameId, const std::string& fId,
                    std::shared_ptr<HeartbeatControl> control, HttpClientFactory makeClient);

// Ends every reporter promptly, a sleeping one and one waiting for its answer alike, and joins
// them (called once at program exit, before main returns). Reporters may be started again
// afterwards.
void StopAllHeartbeats();

// Reporters whose thread has not ended yet.
int RunningHeartbeats();

}  // namespace net
