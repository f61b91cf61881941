// The settings store's file side, one form per system (platform/IniFile.cpp on POSIX,
// platform/win32/IniFile.cpp on Windows): reading a settings file whole, which file a write
// rewrites, and whether it may. The profile rules themselves are platform/IniStore.cpp.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace platform::ini {

// A settings file is a few kilobytes. Anything past this is not one of ours, and holding it in
// memory just to find a key would let a stray file exhaust memory.
inline constexpr size_t kMaxFileBytes = 64u << 20;

enum class FileState { kRead, kMissing, kUnreadable };

// The bytes of the regular file at `path` (a FIFO, a device or a folder is unreadable, without
// waiting), and what is known of it for a replace that keeps its permissions.
FileState ReadWholeFile(const std::string& path, std::string* text, struct stat* info);

// The file a write of `path` rewrites: the target of a symbolic link, so the link stays; "" for
// a link that leads nowhere.
std::string WriteTarget(const std::string& path);

// A file the user made read-only stays as it is, as the classic profile writes leave it.
bool ReadOnly(const std::string& target, const struct stat& info);

// Whether a new file can be made in `folder`.
bool CanCreateIn(const std::string& folder);

}  // namespace platform::ini
