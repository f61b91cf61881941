// The per-user store of named values: on Windows the HKEY_CURRENT_USER hive itself, on Linux a
// file that stands in for it.
//
// On Windows a store is "HKEY_CURRENT_USER" (what UserStorePath answers) or a key below the hive
// ("HKEY_CURRENT_USER\Software\...", so tests keep to a key of their own); key paths lie below
// it. Values are REG_SZ. A store that names anything else holds nothing and takes no writes.
//
// On Linux the hive is one INI file, "registry.ini" in the folder "mrxolbendifavq" of the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config). A key is a section whose name is the
// key's full path below the hive, with its backslashes, so
//   HKEY_CURRENT_USER\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\mrxolbendifavq
// is the section
//   [SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\mrxolbendifavq]
// and each string value is a line name=value in it. Key paths and value names compare without
// regard to ASCII letter case, as the hive's do. Reads and writes follow the settings-file rules
// of platform/IniStore.h: every change reaches the disk whole or not at all.
#pragma once

#include <string>
#include <string_view>

#include "platform/Folders.h"

namespace platform {

// The store's file for the environment `env`; "" when it names no home folder. On Windows
// "HKEY_CURRENT_USER", whatever the environment.
std::string UserStorePath(const EnvLookup& env);
// The same, from the backend's environment.
std::string UserStorePath();

// Makes the store ready for values of `keyPath`: its folder exists afterwards (on Windows the
// key itself). False when the store cannot be made (no home folder, the folder cannot be
// created; on Windows the key cannot be created); nothing should then be written.
bool CreateUserKey(const std::string& store, std::string_view keyPath);

// Stores the string `value` under `name` in `keyPath`. False when the write fails or the value
// cannot be stored (see WriteProfileString).
bool SetUserString(const std::string& store, std::string_view keyPath, std::string_view name,
                   std::string_view value);

std::string GetUserString(const std::string& store, std::string_view keyPath, std::string_view name,
                          std::string_view fallback);

// Removes the key `keyPath` with all its values (every section of that name; on Windows its
// subkeys too). On Linux a store left with nothing in it is removed, and its folder too when that
// is then empty. True when the key is gone afterwards (also when it never existed).
bool DeleteUserKey(const std::string& store, std::string_view keyPath);

#ifdef _WIN32
// Removes the value `name` of `keyPath` (the log-in start's value of the Run key). True when it
// is gone afterwards (also when it never existed). The Linux store has no single values to
// remove: what stands in for such a value there is a file of its own.
bool DeleteUserValue(const std::string& store, std::string_view keyPath, std::string_view name);
#endif

}  // namespace platform
