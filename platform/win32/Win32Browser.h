// Browser views on Windows: the WebBrowser control, hosted by a site of our own
// (platform/win32/api/WebBrowser.h), behind the same seam as the other systems' views.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Browser.h"

namespace platform::win32 {

// A view as a child of `nativeParent`, the native window of the platform window `parent`, which
// receives the view's events as WM_BROWSEREVENT. nullptr when the control cannot be made.
std::unique_ptr<NativeBrowser> CreateWin32Browser(HWND parent, intptr_t nativeParent,
                                                  const BrowserParams& params);

// Offers a keyboard message the loop is about to dispatch to the view whose control holds its
// window, for the control's own keys (Tab between a page's fields, its shortcuts); the message
// is dispatched as usual afterwards whatever the control did. True when the control used it.
bool PreTranslateBrowserKey(intptr_t hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The view's control (its COM identity, no reference added), or nullptr for a view of another
// kind. For tests that stand in for the page or the engine.
void* ControlOf(NativeBrowser& view);

}  // namespace platform::win32
