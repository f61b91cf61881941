// The folders the program writes into for a Linux desktop user (its data, the applications menu,
// the desktop, its cache, autostart): the XDG variables, else the usual folders below HOME.
#include <fstream>

#include "platform/Backend.h"
#include "platform/FileNames.h"
#include "platform/Folders.h"

namespace platform {
namespace {

std::optional<std::string> Home(const EnvLookup& env) {
  return AbsoluteEnvPath(env, "HOME");
}

// Reads XDG_DESKTOP_DIR from user-dirs.dirs: a line XDG_DESKTOP_DIR="$HOME/Desktop" where the
// value is either absolute or starts with $HOME.
std::optional<std::string> UserDirsDesktop(const EnvLookup& env, const std::string& home) {
  std::optional<std::string> config = XdgBaseFolder(env, "XDG_CONFIG_HOME", ".config");
  if (!config) return std::nullopt;
  std::ifstream in(*config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DESKTOP_DIR=\"";
    if (line.rfind(key, 0) != 0) continue;
    const size_t end = line.rfind('"');
    if (end <= key.size()) return std::nullopt;
    std::string value = line.substr(key.size(), end - key.size());
    if (value.rfind("$HOME", 0) == 0) {
      value = home + value.substr(5);
    } else if (value.empty() || value[0] != '/') {
      return std::nullopt;
    }
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    // A desktop folder equal to the home folder means "no desktop"; keep using it like the
    // desktop does.
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::string SpecialFolderPath(SpecialFolder folder, const EnvLookup& env) {
  switch (folder) {
    case SpecialFolder::kAppData:
      return XdgBaseFolder(env, "XDG_DATA_HOME", ".local/share").value_or("");
    case SpecialFolder::kStartMenu: {
      auto data = XdgBaseFolder(env, "XDG_DATA_HOME", ".local/share");
      return data ? *data + "/applications" : "";
    }
    case SpecialFolder::kDesktop: {
      auto home = Home(env);
      if (!home) return "";
      return UserDirsDesktop(env, *home).value_or(*home + "/Desktop");
    }
    case SpecialFolder::kInternetCache: {
      auto cache = XdgBaseFolder(env, "XDG_CACHE_HOME", ".cache");
      return cache ? *cache + "/" + kExecutableName : "";
    }
    case SpecialFolder::kAutostart: {
      auto config = XdgBaseFolder(env, "XDG_CONFIG_HOME", ".config");
      return config ? *config + "/autostart" : "";
    }
  }
  return "";
}

std::string GetSpecialFolderPath(SpecialFolder folder) {
  return SpecialFolderPath(folder, [](const char* name) { return CurrentBackend().GetEnv(name); });
}

}  // namespace platform
