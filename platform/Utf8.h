// Text that came from outside as UTF-8 (an HTTP body, a library's reply) made safe to hold as the
// program's UTF-8 text.
#pragma once

#include <string>

namespace platform {

// The valid UTF-8 text of `bytes`: each byte that does not begin a valid sequence becomes U+FFFD,
// as the system's UTF-8 decoder does. Zero bytes are text like any other; valid text comes back
// untouched.
std::string ValidUtf8(std::string bytes);

}  // namespace platform
