// Browser views on WebKitGTK, placed in a window's overlay.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/Browser.h"

namespace platform::gtk {

// The overlay's placement of its children: a browser view gets exactly its rectangle.
gboolean PlaceBrowserView(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* allocation,
                          gpointer);

std::unique_ptr<NativeBrowser> CreateWebView(GtkOverlay* overlay, HWND parent,
                                             const BrowserParams& params);

}  // namespace platform::gtk
