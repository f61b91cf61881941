// The browser control is not hosted yet: no view is made, and the windows show their own
// drawing where a page would be.
#include "platform/win32/Win32Browser.h"

namespace platform::win32 {

std::unique_ptr<NativeBrowser> CreateWin32Browser(intptr_t, const BrowserParams&) {
  return nullptr;
}

}  // namespace platform::win32
