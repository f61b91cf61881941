// Code page 936 over Windows' own converter.
#include "platform/Cp936.h"

#include <cstdint>
#include <optional>

#include "platform/Utf8.h"
#include "platform/win32/api/CodePage.h"

namespace platform {
namespace {

constexpr uint32_t kCodePage = 936;

void AppendUtf16(std::wstring& out, uint32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<wchar_t>(cp);
    return;
  }
  cp -= 0x10000;
  out += static_cast<wchar_t>(0xD800 + (cp >> 10));
  out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
}

uint32_t DecodeUtf8(std::string_view s, size_t i, size_t n) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if (n == 1) return b(0);
  uint32_t cp = b(0) & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(k) & 0x3F);
  return cp;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr const char* kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string ToCp936(std::string_view utf8) {
  // Decoded here rather than by Windows, whose UTF-8 reader replaces a broken sequence as a
  // whole: each byte of one becomes "?" of its own. A character beyond the basic plane has no
  // form in the code page, which Windows would turn into one "?" for each of its two UTF-16
  // halves; it is given as one "?" too.
  std::wstring wide;
  wide.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = Utf8SequenceLength(utf8, i);
    if (n == 0) {
      wide += L'?';
      ++i;
      continue;
    }
    const uint32_t cp = DecodeUtf8(utf8, i, n);
    if (cp >= 0x10000) {
      wide += L'?';
    } else {
      AppendUtf16(wide, cp);
    }
    i += n;
  }
  return w32::ToCodePage(kCodePage, wide);
}

std::string FromCp936(std::string_view cp936) {
  std::string out;
  out.reserve(cp936.size() * 3 / 2);
  // Runs of plain ASCII go as they are; every other character is converted on its own, so that
  // one invalid byte costs only itself: it becomes U+FFFD and the reading goes on after it.
  for (size_t i = 0; i < cp936.size();) {
    const auto c = static_cast<unsigned char>(cp936[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A lead byte with a byte after it is tried as a pair first, then alone (0x80 is a
    // character of its own in Windows' code page 936).
    std::optional<std::wstring> wide;
    size_t used = 0;
    if (c >= 0x81 && c <= 0xFE && i + 1 < cp936.size()) {
      wide = w32::FromCodePage(kCodePage, cp936.substr(i, 2));
      used = 2;
    }
    if (!wide || wide->size() != 1) {
      wide = w32::FromCodePage(kCodePage, cp936.substr(i, 1));
      used = 1;
    }
    if (wide && wide->size() == 1) {
      AppendUtf8(out, static_cast<uint32_t>((*wide)[0]));
    } else {
      out += kReplacement;
    }
    i += used;
  }
  return out;
}

}  // namespace platform
