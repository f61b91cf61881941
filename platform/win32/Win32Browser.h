// The browser control of the Win32 backend: a view inside a native window.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Browser.h"

namespace platform::win32 {

// A browser view in the native window `nativeParent`; nullptr when none can be made.
std::unique_ptr<NativeBrowser> CreateWin32Browser(intptr_t nativeParent,
                                                  const BrowserParams& params);

}  // namespace platform::win32
