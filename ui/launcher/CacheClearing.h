// Cache clearing, from the tray menu and from the game window's clear-cache button. Both run the
// same steps on a worker thread, in this order:
//
//  1. give memory back: on Linux this process's free heap, on Windows the working set of every
//     process the account may open with full access ("清除失败" when the processes cannot be
//     listed); on both the page engine's processes;
//  2. clear the caches of responses: the page engine's memory and disk caches, the offline
//     application cache and the pages' Cache storage, and on Windows the session's URL cache
//     (WinInet). Cookies (the login), local and session storage, IndexedDB, service-worker
//     registrations and HSTS are kept;
//  3. delete the contents of the cache folder (the engine's on Linux, the user's Internet cache
//     on Windows), keeping every "desktop.ini" (in any letter case) and the folders that hold
//     one;
//  4. tell the player "清除缓存成功" in a box that blocks no window.
//
// The game window's variant also ends the window's busy display: it clears the window's
// clearing-in-progress flag one second after the folder step, before the box.
//
// The folder step never follows a link (a symbolic link, or on Windows a junction or other
// reparse point, inside the folder is removed as a link, its target untouched), never leaves the
// folder (not through "..", on Linux not into anything mounted inside it: another file system or
// a bind-mounted folder, whose mount point stays) and refuses a folder that is empty, a link, the
// file-system root (a drive's or share's root), the home folder (the user's profile) or one above
// it.
//
// Steps 1 to 3 have a form for each system: CacheClearingPosix.cpp (Linux) and
// platform/win32/CacheClearing.cpp and CacheFolder.cpp (Windows).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Browser.h"

struct GameWorkerState;

// The website data step 2 clears.
inline constexpr uint32_t kEngineCaches =
    platform::kWebsiteMemoryCache | platform::kWebsiteDiskCache |
    platform::kWebsiteOfflineAppCache | platform::kWebsiteDomCache;

inline constexpr int kClearedFlagDelayMs = 1000;

// Step 1.
void TrimWorkingSets();
// Step 2; true when the engine cleared its data.
bool ClearUrlCache();
// The folder clearing may work on, resolved to its real path, or nothing when it is refused.
std::optional<std::string> CacheFolderToClear(const std::string& folder, const std::string& home);
// Step 3, on a folder CacheFolderToClear let through; the folder itself stays. False when the
// folder could not be opened.
bool DeleteFolderContents(const std::string& folder);

// What a worker needs to know, read on the user-interface thread before it starts.
struct CacheClearingJob {
  std::string folder;  // the engine's cache folder, "" when there is none
  std::string home;
};
CacheClearingJob CurrentCacheClearingJob();

// Steps 1 to 3.
void ClearCaches(const CacheClearingJob& job);

// The tray's variant; each call starts another worker.
void StartClearCacheWorker();
// The game window's variant: the window has set state->clearingCache to 1 before. The worker
// holds `state` until it is done.
void StartGameClearCacheWorker(std::shared_ptr<GameWorkerState> state);
