// The folder step of cache clearing for Windows: which folder may be cleared, and clearing it
// without entering a reparse point (the folder's own links are removed as links).
#include <optional>
#include <string>

#include "platform/Ascii.h"
#include "platform/Posix.h"
#include "platform/win32/api/Cache.h"
#include "ui/launcher/CacheClearing.h"

namespace {

std::string Lower(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return platform::AsciiLower(path);
}

// True when `folder` is `other` or a folder above it (both full paths with "\").
bool IsOrHolds(const std::string& folder, const std::string& other) {
  const std::string a = Lower(folder), b = Lower(other);
  return a == b || (b.size() > a.size() && b.compare(0, a.size(), a) == 0 &&
                    (a.back() == '\\' || b[a.size()] == '\\'));
}

bool IsAbsolute(const std::string& path) {
  const auto slash = [](char c) { return c == '/' || c == '\\'; };
  const bool drive = path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') &&
                     path[1] == ':' && slash(path[2]);
  const bool unc = path.size() >= 3 && slash(path[0]) && slash(path[1]) && !slash(path[2]);
  return drive || unc;
}

// A drive's root ("C:\") or a share's ("\\server\share").
bool IsRoot(const std::string& full) {
  if (full.size() <= 3) return true;
  if (full.rfind("\\\\", 0) != 0) return false;
  const size_t server = full.find('\\', 2);
  return server == std::string::npos || full.find('\\', server + 1) == std::string::npos;
}

}  // namespace

std::optional<std::string> CacheFolderToClear(const std::string& folder, const std::string& home) {
  if (!IsAbsolute(folder)) return std::nullopt;
  const std::optional<std::string> full = w32::PlainFolder(folder);
  if (!full || IsRoot(*full)) return std::nullopt;
  // Never the user's profile folder or one above it, whichever name the environment gives it.
  for (const std::optional<std::string>& profile :
       {std::optional<std::string>(home), platform::posix::GetEnv("USERPROFILE")}) {
    if (!profile || profile->empty()) continue;
    const std::string resolved = w32::PlainFolder(*profile).value_or(*profile);
    if (IsOrHolds(*full, resolved)) return std::nullopt;
  }
  return full;
}

bool DeleteFolderContents(const std::string& folder) {
  if (!IsAbsolute(folder)) return false;
  const std::optional<std::string> full = w32::PlainFolder(folder);
  if (!full || IsRoot(*full)) return false;
  return w32::DeleteFolderContents(*full);
}
