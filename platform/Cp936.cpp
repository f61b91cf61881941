#include "platform/Cp936.h"

#include <iconv.h>

#include <cerrno>

#include "platform/Utf8.h"

namespace platform {
namespace {

// One conversion with glibc's iconv; `fallback` stands for each unconvertible or invalid unit.
// A unit is one input byte for invalid input, or one whole character (`charLength` from the
// input's own rules) for a valid character the target cannot hold.
template <class CharLength>
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view fallback, CharLength charLength) {
  std::string out;
  if (in.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buffer[1024];
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ: invalid input or a character the target lacks; EINVAL: a truncated sequence at
    // the end, whose bytes are each invalid. Either way one unit is replaced and the conversion
    // goes on after it.
    size_t skip = charLength(std::string_view(src, srcLeft));
    if (skip == 0 || skip > srcLeft) skip = 1;
    out += fallback;
    src += skip;
    srcLeft -= skip;
  }
  char* dst = buffer;
  size_t dstLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buffer, static_cast<size_t>(dst - buffer));
  iconv_close(cd);
  return out;
}

// The length of the valid UTF-8 character at the start of `s`, or 1 when none starts there: a
// character the code page lacks is replaced whole, each byte of a broken sequence alone.
size_t Utf8CharLength(std::string_view s) {
  const size_t n = Utf8SequenceLength(s, 0);
  return n == 0 ? 1 : n;
}

}  // namespace

std::string ToCp936(std::string_view utf8) {
  return Convert("CP936", "UTF-8", utf8, "?", Utf8CharLength);
}

std::string FromCp936(std::string_view cp936) {
  return Convert("UTF-8", "CP936", cp936, "\xEF\xBF\xBD",
                 [](std::string_view) { return size_t{1}; });
}

}  // namespace platform
