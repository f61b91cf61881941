// The folders the program writes into for a Windows user: the shell's known folders (roaming
// application data, Programs, Desktop, the Internet cache, Startup).
#include "platform/Folders.h"
#include "platform/win32/api/Shell.h"

namespace platform {
namespace {

w32::KnownFolder KnownFolderOf(SpecialFolder folder) {
  switch (folder) {
    case SpecialFolder::kAppData:
      return w32::KnownFolder::kRoamingAppData;
    case SpecialFolder::kStartMenu:
      return w32::KnownFolder::kPrograms;
    case SpecialFolder::kDesktop:
      return w32::KnownFolder::kDesktop;
    case SpecialFolder::kInternetCache:
      return w32::KnownFolder::kInternetCache;
    case SpecialFolder::kAutostart:
      return w32::KnownFolder::kStartup;
  }
  return w32::KnownFolder::kRoamingAppData;
}

}  // namespace

std::string SpecialFolderPath(SpecialFolder folder, const EnvLookup&) {
  // The program joins names with "/", which every W call takes as well as "\".
  std::string path = w32::KnownFolderPath(KnownFolderOf(folder));
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string GetSpecialFolderPath(SpecialFolder folder) {
  return SpecialFolderPath(folder, {});
}

}  // namespace platform
