// Code page 936 (GBK), the 8-bit text the customer-service library and the heartbeat values use.
// The program holds UTF-8 everywhere else; these two convert at that boundary only.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to code page 936. A character that has no form in the code page, and each byte of an
// invalid UTF-8 sequence, becomes "?" (as the Windows converter does with its default
// character), so the result never holds a NUL or a stray lead byte.
std::string ToCp936(std::string_view utf8);

// Code page 936 to UTF-8. A byte sequence that is not valid in the code page becomes U+FFFD.
std::string FromCp936(std::string_view cp936);

}  // namespace platform
