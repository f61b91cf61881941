/*
 * Works in two passes: the first finds the valid prefix, the second copies valid sequences and
 * replaces bad bytes.
 */
#include "platform/Utf8.h"

namespace platform {

std::string ValidUtf8(std::string bytes) {
  const size_t n = bytes.size();
  size_t i = 0;
  // Most texts are valid: hand them back untouched.
  while (i < n) {
    const size_t len = Utf8SequenceLength(bytes, i);
    if (len == 0) break;
    i += len;
  }
  if (i == n) return bytes;
  std::string out(bytes, 0, i);
  while (i < n) {
    const size_t len = Utf8SequenceLength(bytes, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // Skips one byte only, so a trailing E2 82 gives two replacements.
      ++i;
    } else {
      out.append(bytes, i, len);
      i += len;
    }
  }
  return out;
}

}  // namespace platform
