// The installation's decisions as plain values: the product's fixed words, where everything goes,
// the configuration keys, the uninstall entry, the desktop entries and how the installed copy is
// started.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HostSettings;

namespace install {

inline constexpr const char* kProductName = "Aurvane";
inline constexpr const char* kProductAbbr = "mrvq";
inline constexpr const char* kDataFolderName = "plyroom";
inline constexpr const char* kDisplayName = "FerrinAurvane";
inline constexpr const char* kPublisher = "Talvenor";
inline constexpr const char* kProductVersion = "1.1.5.1";
inline constexpr const char* kGameId = "317";
// The menu group the shortcuts' folder tree starts with.
inline constexpr const char* kMenuGroupName = "程序";
// The program's icon, written beside the installed copy.
inline constexpr const char* kIconFileName = "FerrinAurvane.png";
// The file whose icon the list of installed programs shows: on Windows the installed copy, which
// carries the icon (the list shows icons of .ico files and programs, not PNG images).
#ifdef _WIN32
inline constexpr const char* kDisplayIconFileName = "mrxolbendifavq.exe";
#else
inline constexpr const char* kDisplayIconFileName = kIconFileName;
#endif
inline constexpr const char* kConfigFileName = "static.ini";
// The uninstall entry's key lies below this key of the user store.
inline constexpr const char* kUninstallKeyRoot =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// On Windows the program starts at log-in through a value of this key, named
// platform::kAutostartEntryName, holding LoginStartCommand of the installed copy.
inline constexpr const char* kRunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

using NamedValues = std::vector<std::pair<std::string, std::string>>;

struct InstallInputs {
  std::string appData;     // the application-data folder, "" when unknown
  std::string startMenu;   // the applications menu folder, "" when unknown
  std::string desktop;     // the desktop folder, "" when unknown
  std::string modulePath;  // the running executable
};

struct InstallPlan {
  std::string installFolder;  // with a trailing "/"; "" when there is no application-data folder
  std::string installedExe;
  std::string uninstaller;
  std::string configFile;
  std::string manifestFolder;  // no trailing "/"
  std::string iconFile;
  std::string shortcutFolder;  // the folder tree in the applications menu; "" when unknown
  std::string menuGameLink;
  std::string menuUninstallLink;
  std::string desktopGameLink;  // "" when there is no desktop folder
  std::string fileName;         // the running executable's file name, as it is stored
  std::string uid;
};

InstallPlan PlanInstall(const InstallInputs& in);

// appData + "/plyroom/mrxolbendifavq/"; "" for an unknown folder.
std::string InstallFolderFor(std::string_view appData);
// startMenu + "/程序/Aurvane/Aurvane"; "" for an unknown folder.
std::string ShortcutFolderFor(std::string_view startMenu);
// The uninstall shortcut's file name: "卸载" and the product name.
std::string UninstallLinkName();
// The uninstall entry's key path in the user store.
std::string UninstallKeyPath();

// "ns" followed by a space and the token when the token is all decimal digits (or empty), else
// "ns"; nothing for "/s" or while an installed copy runs.
std::optional<std::string> InstalledCopyParameters(std::string_view token, bool running);

// The text after the last "/" (the whole path when there is none).
std::string FileNameOf(std::string_view path);
// The folder part of a path, with its trailing "/" ("" when there is none).
std::string FolderOf(std::string_view path);

// A file name as a settings line can hold it: line breaks, which no line can hold, are dropped.
std::string StorableFileName(std::string_view name);

// The configuration keys the installation writes, in order.
NamedValues InstallConfigKeys(std::string_view fileName);
// The uninstall entry's values, in order; paths as the system's readers take them ("\" on
// Windows).
NamedValues UninstallEntryValues(std::string_view installFolder, std::string_view homeAddress);
// The game's home page: the root of the game site.
std::string GameHomeAddress(const HostSettings& hosts);

// A menu or desktop shortcut that starts `target` with no arguments, titled `name`, with the icon
// file `icon` ("" for none). Nothing when a path cannot be written into one (a control character
// other than a tab or a line break, or text that is not UTF-8). Linux: the text of the desktop
// entry the installer writes (install/DesktopEntries.cpp).
std::optional<std::string> DesktopEntryText(std::string_view name, std::string_view target,
                                            std::string_view icon);

// The command line that starts `program` hidden at log-in on Windows: its path quoted, with "\",
// then "-hh".
std::string LoginStartCommand(std::string_view program);

}  // namespace install
