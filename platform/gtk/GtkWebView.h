// Browser views on WebKitGTK, placed in a window's overlay.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "platform/Browser.h"

namespace platform::gtk {

// The overlay's placement of its children: a browser view gets exactly its rectangle.
gboolean PlaceBrowserView(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* allocation,
                          gpointer);

// The engine's website data of the given kinds (WebsiteData flags) cleared; any thread.
bool ClearEngineWebsiteData(uint32_t kinds);
// Every live view's web process asked to give memory back; any thread.
void TrimEngineProcesses();

// Calls `drawn` once every view in `overlay` made to reveal its window when drawn has drawn a
// frame of its page since its window was mapped (or, should the engine never answer, after a few
// seconds, so that the window is not lost); never once `cancel` is cancelled. False, and `drawn`
// is never called, when the overlay holds no such view.
bool AwaitViewsDrawn(GtkOverlay* overlay, GCancellable* cancel, std::function<void()> drawn);

std::unique_ptr<NativeBrowser> CreateWebView(GtkOverlay* overlay, HWND parent,
                                             const BrowserParams& params);

}  // namespace platform::gtk
