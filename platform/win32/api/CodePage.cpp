/*
 * Converts between UTF-16 and a Windows code page, measuring the result with one call and filling
 * it with a second.
 */
#include "platform/win32/api/CodePage.h"

#include <climits>

#include "platform/win32/api/WinApi.h"

namespace w32 {

std::string ToCodePage(uint32_t codePage, std::wstring_view text) {
  // Lengths are int here; the cap leaves room for four bytes per UTF-16 unit.
  if (text.empty() || text.size() > INT_MAX / 4) return {};
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0,
                                    "?", nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), size, out.data(), n, "?",
                      nullptr);
  return out;
}

std::optional<std::wstring> FromCodePage(uint32_t codePage, std::string_view bytes) {
  // The API fails on a zero length, so empty input is answered before it could pass for invalid
  // text.
  if (bytes.empty()) return std::wstring();
  if (bytes.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  // With an explicit input length, n counts no terminator.
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, out.data(), n);
  return out;
}

}  // namespace w32
