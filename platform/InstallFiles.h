// File operations of installing and uninstalling: folders, copies that never replace, and
// removals confined to a folder. Files replaced whole go through platform/FileReplace.h.
//
// A copy is put in place whole: its bytes go to a temporary file in the same folder, which then
// takes its name. A full disk, a read-only folder or a crash part-way therefore leaves nothing at
// the name, never a truncated file, so a later attempt starts clean.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Creates the folder `path` and any missing folder above it. True when it exists afterwards
// (an existing folder is not an error).
bool CreateFolders(const std::string& path);

enum class CopyResult { kCopied, kExists, kFailed };

// Copies the file `from` to `to` with permission bits `mode`, unless something already exists at
// `to`: that is never replaced or changed (kExists). kFailed leaves nothing at `to`.
CopyResult CopyFileNoReplace(const std::string& from, const std::string& to, unsigned mode);

// The whole content of the regular file at `path`, up to `maxBytes`; false when it is missing,
// not a regular file, larger, or unreadable.
bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string* bytes);

// `path` with every link resolved, or "" when it does not exist.
std::string RealPath(const std::string& path);

enum class RemoveResult {
  kRemoved,
  kMissing,  // nothing was there
  kRefused,  // not inside the folder it must be in, or not of the kind asked for
  kFailed,
};

// Removal confined to `root`: `path` must name something whose folder, with every symbolic link
// resolved, is `root` or lies below it (`root` resolved the same way), and must not be `root`
// itself. A symbolic link at `path` is removed as a link; what it points to is never touched.

// Removes a file (or a symbolic link); a folder at `path` is refused.
RemoveResult RemoveFileInside(const std::string& root, const std::string& path);
// Removes a folder with everything in it (links inside are removed, not followed).
RemoveResult RemoveTreeInside(const std::string& root, const std::string& path);
// Removes a folder only when it is empty; a folder with anything in it is kFailed.
RemoveResult RemoveEmptyFolderInside(const std::string& root, const std::string& path);

}  // namespace platform
