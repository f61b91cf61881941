// The start-up decisions, as plain values: which command token the process runs with, how long
// it waits first, whether the installation check runs, and how the launcher starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Launcher start modes.
inline constexpr int kStartHidden = 1;
inline constexpr int kStartNormal = -1;

struct StartupPlan {
  std::string token;    // the effective command token
  int64_t delayMs = 0;  // waited before anything else happens
  bool runInstallCheck = true;
  int startMode = kStartNormal;  // used when the installation check lets the launcher start
};

// Longest delay, in minutes, whose milliseconds fit a 32-bit count (71582 minutes, ~49.7 days).
inline constexpr int64_t kMaxDelayMinutes = 0xFFFFFFFFLL / 60000;

// `commandText` is the command line after the program path.
StartupPlan PlanStartup(std::string_view commandText);

// The delay argument's value in minutes: optional white space, an optional sign and the leading
// decimal digits (none gives 0). A value that is negative or larger than kMaxDelayMinutes gives
// no wait (0): such a delay was never produced by the program and cannot be honoured.
int64_t DelayMinutes(std::string_view argument);

// White space removed from both ends (space, tab, line breaks, vertical tab, form feed and the
// Unicode spaces U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
std::string TrimWhiteSpace(std::string_view text);
