// Starting with the desktop session: a freedesktop autostart entry that starts the installed copy
// hidden ("-hh") at log-in, written while the player has "开机自动启动客户端" on and removed when
// it is off. On Windows the same through a value of the user's Run key (install::kRunKeyPath),
// named "mrxolbendifavq", holding the quoted command line. Only the installed copy keeps one: a
// copy run from anywhere else (the downloaded file, a build folder) never registers itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/FileNames.h"
#include "platform/Folders.h"

namespace autostart {

// The entry's file name in the autostart folder (Windows: the Run key's value name).
inline constexpr const char* kEntryName = platform::kAutostartEntryName;

#ifndef _WIN32
// $XDG_CONFIG_HOME/autostart/mrxolbendifavq.desktop (~/.config when the variable is unset);
// "" when the environment names no home folder.
std::string EntryPath(const platform::EnvLookup& env);

// The entry that starts `program` hidden, with the installation's icon `icon` ("" for none);
// nothing when a path cannot be written into an entry.
std::optional<std::string> EntryText(std::string_view program, std::string_view icon);
#endif

// True when `programPath` is the executable in this user's install folder (links resolved).
bool IsInstalledCopy(const std::string& programPath, const platform::EnvLookup& env);

enum class Result {
  kWritten,
  kRemoved,
  kLeft,  // nothing to do: not the installed copy, an unknown setting, or no entry to remove
  kFailed,
  // The install folder's path holds a character no autostart entry can name (see
  // platform::ProblemNaming): nothing is written.
  kCannotName,
};

// `autoStart` 1 writes the entry (again, so it names this copy as it is now); 0 removes it; any
// other value (no settings file known) leaves it as it is. Only for the installed copy.
Result ApplyAutoStart(int autoStart, const std::string& programPath,
                      const platform::EnvLookup& env);
// The same in the backend's environment.
Result ApplyAutoStart(int autoStart, const std::string& programPath);

#ifdef _WIN32
// The Run value's part of ApplyAutoStart for the installed copy `program`, in the user store
// `store` (platform/UserStore.h): 1 writes the value, 0 removes it, anything else leaves it.
Result ApplyRunValue(int autoStart, const std::string& program, const std::string& store);
#endif

}  // namespace autostart
