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

// Calls `drawn` once every view in `overlay` made to reveal its window when drawn would draw a
// whole frame of its page (what the view draws is read back off screen) after its page has
// passed two animation frames; then the window's frame, drawn off screen, is what the X server
// shows as the window comes on screen, until the toolkit paints it. Should the engine never
// draw, `drawn` comes after a few seconds all the same, so that the window is not lost; the
// window then shows the page's background colour where the view has nothing. Never once `cancel`
// is cancelled. False, and `drawn` is never called, when the overlay holds no such view.
bool AwaitViewsDrawn(GtkOverlay* overlay, GCancellable* cancel, std::function<void()> drawn);

std::unique_ptr<NativeBrowser> CreateWebView(GtkOverlay* overlay, HWND parent,
                                             const BrowserParams& params);

}  // namespace platform::gtk
