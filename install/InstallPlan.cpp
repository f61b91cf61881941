/*
 * Works out the installer's paths, command parameters and stored values as plain strings, touching
 * neither disk nor registry. The functions share no state and can be called in any order. Paths
 * are built and split with forward slashes; only the uninstall entry's paths go through
 * NativePath.
 */
#include "install/InstallPlan.h"

#include <cstdint>

#include "app/HostSettings.h"
#include "platform/Ascii.h"
#include "platform/FileNames.h"
#include "platform/NativePath.h"

namespace install {

std::string InstallFolderFor(std::string_view appData) {
  // An empty base stays empty; otherwise the result would be a path starting at the root.
  if (appData.empty()) return "";
  return std::string(appData) + "/" + kDataFolderName + "/" + platform::kExecutableName + "/";
}

std::string ShortcutFolderFor(std::string_view startMenu) {
  if (startMenu.empty()) return "";
  // Unlike the install folder, this has no trailing slash.
  return std::string(startMenu) + "/" + kMenuGroupName + "/" + kProductName + "/" + kProductName;
}

std::string UninstallLinkName() {
  return std::string("卸载") + kProductName + platform::kShortcutExtension;
}

std::string UninstallKeyPath() {
  return std::string(kUninstallKeyRoot) + platform::kExecutableName;
}

std::optional<std::string> InstalledCopyParameters(std::string_view token, bool running) {
  // No value means no parameters at all, which differs from the bare "ns" below.
  if (token == "/s" || running) return std::nullopt;
  for (char c : token) {
    // One non-digit drops the whole token: "317" gives "ns 317", "31x" gives "ns".
    if (c < '0' || c > '9') return "ns";
  }
  return "ns " + std::string(token);
}

std::string FileNameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  // Keeps the slash, so FolderOf plus FileNameOf restores the path: "a/b.exe" splits into "a/" and
  // "b.exe".
  return slash == std::string_view::npos ? "" : std::string(path.substr(0, slash + 1));
}

std::string StorableFileName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

NamedValues InstallConfigKeys(std::string_view fileName) {
  // The file name goes in unfiltered; StorableFileName removes line breaks.
  return {{"key", ""},       {"uid", ""},        {"start", "0"},
          {"gid", kGameId},  {"Install", ""},    {"DName", ""},
          {"hotkey", "121"}, {"hotName", "F10"}, {"filename", std::string(fileName)},
          {"inner", "1"}};
}

NamedValues UninstallEntryValues(std::string_view installFolder, std::string_view homeAddress) {
  // Must end in a slash, as InstallFolderFor's result does, because file names are appended
  // directly.
  const std::string folder(installFolder);
  return {{"DisplayName", kProductName},
          {"UninstallString", platform::NativePath(folder + platform::kUninstallerName)},
          {"DisplayIcon", platform::NativePath(folder + kDisplayIconFileName)},
          {"URLInfoAbout", std::string(homeAddress)},
          {"Publisher", kPublisher},
          {"PRODUCT_Version", kProductVersion}};
}

std::string GameHomeAddress(const HostSettings& hosts) {
  return "http://" + hosts.gameHost + "/";
}

std::string LoginStartCommand(std::string_view program) {
  return platform::WindowsCommandLine(program, {"-hh"});
}

}  // namespace install
