#include "platform/Utf8.h"

namespace platform {

std::string ValidUtf8(std::string bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  auto validAt = [&](size_t at) -> size_t {
    const unsigned char c = b[at];
    if (c < 0x80) return 1;
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return 0;
    }
    if (at + len > n) return 0;
    if (b[at + 1] < lo || b[at + 1] > hi) return 0;
    for (size_t k = 2; k < len; ++k) {
      if ((b[at + k] & 0xC0) != 0x80) return 0;
    }
    return len;
  };
  // Most bodies are valid: hand them back untouched.
  while (i < n) {
    const size_t len = validAt(i);
    if (len == 0) break;
    i += len;
  }
  if (i == n) return bytes;
  std::string out(bytes, 0, i);
  while (i < n) {
    const size_t len = validAt(i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes, i, len);
      i += len;
    }
  }
  return out;
}

// An absolute http or https address (the scheme in any case). libcurl is held to these two
// schemes as well, for the address and for every redirect.

}  // namespace platform
