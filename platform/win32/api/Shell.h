// The shell's services at the Win32 boundary: the user's known folders, values of the
// HKEY_CURRENT_USER hive, shell links (.lnk files), message boxes and the module's own resources.
// Plain C++ (no <windows.h>): text is UTF-8, paths as Windows writes them ("\").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace w32 {

enum class KnownFolder { kRoamingAppData, kPrograms, kDesktop, kInternetCache, kStartup };

// The folder's path as the shell reports it (no trailing "\"); "" when it cannot be resolved.
std::string KnownFolderPath(KnownFolder folder);

// Keys are paths below HKEY_CURRENT_USER, parts separated by "\"; a value name "" is the key's
// default value. Every call opens and closes the key: nothing is held between calls.

// Creates the key (and the keys above it) if needed. False when it cannot be created.
bool CreateUserKey(std::string_view key);
// Stores `value` as a REG_SZ value, with its terminating null.
bool SetUserString(std::string_view key, std::string_view name, std::string_view value);
// The string value; nothing when the key or the value is missing or not a string.
std::optional<std::string> GetUserString(std::string_view key, std::string_view name);
// Removes one value. True when it is gone afterwards (also when it never existed).
bool DeleteUserValue(std::string_view key, std::string_view name);
// Removes the key with its values and subkeys. True when it is gone afterwards.
bool DeleteUserTree(std::string_view key);

struct ShellLink {
  std::string target;
  std::string arguments;      // one command-line text, as the shell passes it on
  std::string workingFolder;  // "" for none
  std::string description;    // "" for none
  std::string iconFile;       // "" for none: the shell shows the target's icon
  int iconIndex = 0;
};

// Writes a .lnk file at `path` (replacing one there) through IShellLinkW and IPersistFile.
bool SaveShellLink(const std::string& path, const ShellLink& link);
// Reads a .lnk file back through the same interfaces; nothing when it is no shell link.
std::optional<ShellLink> LoadShellLink(const std::string& path);

// MessageBoxW with no owner; answers the button's identifier (IDYES, IDOK, ...), 0 on failure.
int MessageBoxNoOwner(const std::string& text, const std::string& caption, uint32_t style);

// The bytes of resource (type, id) of the running executable, from its .rc: type is a name
// ("PNG", "UNISTS"; resource type names ignore letter case), id numeric. Empty when there is
// none. The bytes live as long as the process.
struct ResourceView {
  const unsigned char* data = nullptr;
  size_t size = 0;
};
ResourceView ModuleResource(std::string_view type, int id);

// The running executable's full path (GetModuleFileNameW), "" when it cannot be read.
std::string ModuleFileName();

}  // namespace w32
