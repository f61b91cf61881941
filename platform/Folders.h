// The current user's special folders: on Linux from the XDG base-directory variables, on Windows
// the shell's known folders (SHGetKnownFolderPath), written with "/" like every path the program
// joins ("C:/Users/玩家/AppData/Roaming").
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

enum class SpecialFolder {
  kAppData,        // $XDG_DATA_HOME, else ~/.local/share; Windows: roaming application data
  kStartMenu,      // the applications menu folder: <AppData>/applications; Windows: the start
                   // menu's Programs
  kDesktop,        // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop; Windows: the desktop
  kInternetCache,  // the browser engine's disk cache: $XDG_CACHE_HOME/mrxolbendifavq; Windows:
                   // the Internet cache (the system's, shared with other programs)
  kAutostart,      // programs the desktop starts at log-in: $XDG_CONFIG_HOME/autostart;
                   // Windows: the Startup folder (the program itself starts through the Run key)
};

using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// The absolute path the variable `name` holds, without a trailing "/"; nothing when it is unset,
// empty or relative (the XDG rule: a relative path is ignored).
std::optional<std::string> AbsoluteEnvPath(const EnvLookup& env, const char* name);

// An XDG base folder: the variable `var` (such as XDG_CONFIG_HOME) when it holds an absolute
// path, else HOME followed by `fallback` (such as ".config"); nothing when neither gives one.
std::optional<std::string> XdgBaseFolder(const EnvLookup& env, const char* var,
                                         const char* fallback);

// The folder's path without a trailing "/", or "" when neither its XDG variable nor HOME gives
// one. On Windows the folders are the user's, not the environment's: `env` is not consulted, and
// "" means the shell could not resolve the folder.
std::string SpecialFolderPath(SpecialFolder folder, const EnvLookup& env);
// The same, from the backend's environment.
std::string GetSpecialFolderPath(SpecialFolder folder);

}  // namespace platform
