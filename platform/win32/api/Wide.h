// Text at the Win32 boundary: the program holds UTF-8, every Win32 call takes the W form, so
// text is converted at the call. Plain C++ (no <windows.h>), for both sides of the wall.
#pragma once

#include <string>
#include <string_view>

namespace w32 {

// UTF-8 to UTF-16. An invalid UTF-8 sequence becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);

}  // namespace w32
