/*
 * Turns the command text into a plan without acting on it; the waiting, the check and the window
 * are left to the caller. The token is settled first, since both the installation check and the
 * start mode are read from it.
 */
#include "app/Startup.h"

#include <vector>

#include "platform/CommandLine.h"

namespace {

// Length of the white-space character at the start of `s`, or 0 when it starts with none.
size_t WhiteSpaceAt(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  auto is = [&](std::string_view seq) { return s.substr(0, seq.size()) == seq; };
  if (is("\xC2\xA0") || is("\xC2\x85")) return 2;
  static const char* const kThreeByte[] = {"\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                           "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (const char* seq : kThreeByte) {
    if (is(seq)) return 3;
  }
  // U+2000 to U+200A.
  if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80 &&
      static_cast<unsigned char>(s[2]) >= 0x80 && static_cast<unsigned char>(s[2]) <= 0x8A) {
    return 3;
  }
  return 0;
}

// Length of the white-space character that ends `s`, or 0.
size_t WhiteSpaceBefore(std::string_view s) {
  // A tail counts only when one white-space character fills it entirely. For "a " the one-byte
  // tail matches at once; a three-byte space is found only at length 3, as its last bytes alone
  // match nothing.
  for (size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    const std::string_view tail = s.substr(s.size() - len);
    if (WhiteSpaceAt(tail) == len) return len;
  }
  return 0;
}

}  // namespace

std::string TrimWhiteSpace(std::string_view text) {
  while (size_t n = WhiteSpaceAt(text)) text.remove_prefix(n);
  while (size_t n = WhiteSpaceBefore(text)) text.remove_suffix(n);
  return std::string(text);
}

int64_t DelayMinutes(std::string_view argument) {
  size_t i = 0;
  while (i < argument.size() &&
         (argument[i] == ' ' || (argument[i] >= 0x09 && argument[i] <= 0x0D))) {
    ++i;
  }
  bool negative = false;
  if (i < argument.size() && (argument[i] == '+' || argument[i] == '-')) {
    negative = argument[i] == '-';
    ++i;
  }
  int64_t value = 0;
  for (; i < argument.size() && argument[i] >= '0' && argument[i] <= '9'; ++i) {
    value = value * 10 + (argument[i] - '0');
    // Tested after each digit, so a long run of digits stops before it can overflow: 71582 passes,
    // 71583 gives 0.
    if (value > kMaxDelayMinutes) return 0;
  }
  if (negative) return 0;
  return value;
}

StartupPlan PlanStartup(std::string_view commandText) {
  StartupPlan plan;
  // This text stands unless there are exactly two arguments. It is not split, so quotes around a
  // single argument stay part of the token.
  plan.token = TrimWhiteSpace(commandText);
  // Exactly two arguments after the program path: a token and a delay in minutes.
  const std::vector<std::string> args = platform::SplitWindowsCommandLine(commandText);
  if (args.size() == 2) {
    plan.token = args[0];
    // For "-hh 5" the token is "-hh" and the delay 5 * 60000 = 300000 ms, and the launcher starts
    // hidden.
    plan.delayMs = DelayMinutes(args[1]) * 60000;
  }
  // Both comparisons are exact, letter case included. "ns" skips the check and still starts the
  // launcher in the normal mode.
  plan.runInstallCheck = plan.token != "ns";
  plan.startMode = plan.token == "-hh" ? kStartHidden : kStartNormal;
  return plan;
}
