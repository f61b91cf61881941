// What the browser tests stand in for on Windows: a native window of the test's own for the
// control, a message pump with a deadline, and a page's script (Wine's and Windows' JScript
// engine) that sees a given automation object as `external`. Plain C++ (UTF-8 strings).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace wintest {

// A hidden top-level window of the test's own (0 when none can be made), and its end.
intptr_t MakeHostWindow(int width, int height);
void DestroyHostWindow(intptr_t window);

// Dispatches this thread's window messages until `done` holds or `timeoutMs` have passed;
// answers `done()` at the end.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

struct ScriptRun {
  bool engine = false;  // the JScript engine was made
  bool ok = false;      // the script ran to its end without an error
  std::string value;    // the last expression's value in its string form ("" when undefined)
  std::string error;    // the engine's description of the error that stopped it
};

// Runs `code` in a fresh JScript engine whose global `external` is `external` (an IDispatch;
// nullptr: no such name), as a page's script sees window.external.
ScriptRun RunJScript(const std::string& code, void* external);

// Standing in for the WebBrowser control `control` (its IUnknown) and its pages:
// What the control's client site answers its GetExternal now: an IDispatch with one reference
// (given back with w32::ReleaseExternal), or nullptr.
void* ExternalOf(void* control);
// The site's host information flags (DOCHOSTUIFLAG_*), or -1 without a site that gives them.
int64_t HostInfoFlags(void* control);
// True when the site answers a context menu as shown by itself (so the control shows none).
bool ContextMenuTakenBySite(void* control);
// Raises NewWindow3 on every sink the control's DWebBrowserEvents2 point holds, as the control
// does for a pop-up; answers the cancel flag the sinks left, or nothing when no sink was there.
std::optional<bool> RaiseNewWindow3(void* control, const std::string& url, uint32_t flags);

// The control's in-place window, and what a test sees of a window.
intptr_t ControlWindowOf(void* control);
intptr_t ParentOf(intptr_t window);
bool IsShown(intptr_t window);
struct WindowBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const WindowBox&) const = default;
};
// The window's rectangle in its parent's client coordinates.
WindowBox BoxInParent(intptr_t window);

}  // namespace wintest
