// The current user's special folders, from the XDG base-directory variables.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

enum class SpecialFolder {
  kAppData,        // $XDG_DATA_HOME, else ~/.local/share
  kStartMenu,      // the applications menu folder: <AppData>/applications
  kDesktop,        // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop
  kInternetCache,  // the browser engine's disk cache: $XDG_CACHE_HOME/mrxolbendifavq
  kAutostart,      // programs the desktop starts at log-in: $XDG_CONFIG_HOME/autostart
};

using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// The folder's path without a trailing "/", or "" when neither its XDG variable nor HOME gives
// one.
std::string SpecialFolderPath(SpecialFolder folder, const EnvLookup& env);
// The same, from the backend's environment.
std::string GetSpecialFolderPath(SpecialFolder folder);

}  // namespace platform
