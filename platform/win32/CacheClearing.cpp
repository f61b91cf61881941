// The memory and URL-cache steps of cache clearing for Windows: every process's working set, and
// the URL cache that WinInet keeps for the session (with the page engine's own caches).
#include "ui/launcher/CacheClearing.h"
#include "platform/Browser.h"
#include "platform/Platform.h"
#include "platform/win32/api/Cache.h"
#include "platform/win32/api/Process.h"

namespace {

// The caption of the program's own message boxes.
constexpr const char* kProgramCaption = "FerrinAurvane";

}  // namespace

void TrimWorkingSets() {
  // Every process the account may open with full access (the debug privilege, raised at start,
  // widens that) gives its pages back; the page engine drops its memory caches too.
  if (!w32::TrimAllWorkingSets()) platform::MessageBoxModeless("清除失败", kProgramCaption, MB_OK);
  platform::ClearWebsiteData(platform::kWebsiteMemoryCache);
  platform::TrimWebProcesses();
}

bool ClearUrlCache() {
  // The session's URL cache goes except its cookies (the player's logins), and so do the page
  // engine's caches of responses.
  platform::ClearWebsiteData(kEngineCaches);
  return w32::ClearUrlCache();
}
