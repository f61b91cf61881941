// The Internet caches of the user's session over Win32: the URL cache that WinInet keeps, and
// deleting the contents of a cache folder. Plain C++ (no <windows.h>), UTF-8 paths with "/" or
// "\" separators.
#pragma once

#include <optional>
#include <string>

namespace w32 {

// Deletes every entry of the user's URL cache except cookies. False when the cache's entries
// could not be listed at all.
bool ClearUrlCache();

// `path` made absolute and without "." and ".." parts, with "\" separators; nothing when it is
// not a folder or is a reparse point (a junction or a symbolic link).
std::optional<std::string> PlainFolder(const std::string& path);

// Deletes what the folder holds, except "desktop.ini" files (any letter case) and the folders
// that keep one at any depth; the folder itself stays. Read-only files and folders lose that
// attribute first. A reparse point inside (a junction, a symbolic link, a mounted folder) is
// removed as the link it is: what it points to is never entered. False when the folder could
// not be listed.
bool DeleteFolderContents(const std::string& folder);

}  // namespace w32
