// The ASCII text rules names and values follow throughout the program: letter case (settings keys,
// script names, executable names, URL schemes and hosts compare without it), blanks around
// values, and the classic leading-digits integer reading. Bytes outside ASCII are left alone, so
// UTF-8 text passes through unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

inline bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Space and tab: what surrounds names and values in settings files.
inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Leading white space, an optional sign and the leading decimal digits (none gives 0), wrapping
// like a 32-bit register on overflow: the classic string-to-integer reading.
inline int LeadingInt32(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\v' || s.front() == '\f')) {
    s.remove_prefix(1);
  }
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Unsigned arithmetic wraps the way the classic functions did, without signed overflow.
  uint32_t result = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    result = result * 10u + static_cast<uint32_t>(c - '0');
  }
  if (negative) result = 0u - result;
  return static_cast<int32_t>(result);
}

// Percent-encodes every byte but the unreserved ones (letters, digits, "-", "_", ".", "~"): the
// text stays one query value, or one piece of a data: address, whatever it holds.
inline std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace platform
