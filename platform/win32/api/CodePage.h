// Windows code pages (the ANSI texts of older libraries) to and from UTF-16. Plain C++ (no
// <windows.h>).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace w32 {

// `text` in code page `codePage`; each character without a form there becomes "?" (no "best
// fit" look-alikes).
std::string ToCodePage(uint32_t codePage, std::wstring_view text);

// `bytes` read in code page `codePage`; nothing when they are not valid text there.
std::optional<std::wstring> FromCodePage(uint32_t codePage, std::string_view bytes);

}  // namespace w32
