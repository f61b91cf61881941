// What the uninstaller removes, decided from the manifest and confined to what an installation
// makes: files inside the install folder (the uninstaller's own folder), the desktop entries by
// the names the installation gives them in the folders it puts them in, and the uninstall key
// "mrxolbendifavq" in the user store. A manifest that names anything else (another program's
// desktop entry or uninstall key, a path reaching out through "..", a link) gets nothing else
// removed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "install/UnistInfo.h"
#include "platform/Folders.h"
#include "platform/InstallFiles.h"

namespace install {

struct UninstallFolders {
  std::string installFolder;  // the folder holding the uninstaller, without a trailing "/"
  std::string menuFolder;     // the applications menu folder
  std::string desktopFolder;
  std::string autostartFolder;  // the desktop session's autostart folder
  std::string userStore;        // the user store's file
  // The folders the program keeps for itself, each named after the program right in a base
  // folder of the user's: the pages' data in the application-data folder (cookies, the engine's
  // local storage, the web-process extension when there is no runtime folder), the engine's disk
  // cache in the cache folder, the web-process extension in the session's runtime folder.
  struct OwnFolder {
    std::string root;  // the base folder
    std::string path;  // root + "/" + the program's name
  };
  std::vector<OwnFolder> ownFolders;
};

// The folders for the uninstaller at `selfPath` (links resolved, as the system reports it) in the
// environment `env`. The install folder is named as the installation named it, from the
// application-data folder, when that is where the uninstaller lies, so the manifest's paths
// compare with it; otherwise it is the uninstaller's own folder.
UninstallFolders UninstallFoldersFor(const std::string& selfPath, const platform::EnvLookup& env);

// True when `folder` is an install folder: ".../plyroom/mrxolbendifavq".
bool IsInstallFolder(const std::string& folder);

// The manifest beside the uninstaller in `installFolder`; nothing when it is missing or broken.
std::optional<std::vector<__UNISTINFO>> ReadInstalledManifest(const std::string& installFolder);

// The first name of type `type` in the manifest, or `fallback`.
std::string ManifestName(const std::vector<__UNISTINFO>& entries, int type,
                         const std::string& fallback);

// A desktop entry an installation makes: its path, and the folder its removal must stay inside.
struct OwnDesktopEntry {
  std::string path;
  std::string root;
};

// The desktop entries an installation makes for these folders: the game and the uninstall entry
// in the menu's folder tree, the game entry on the desktop, the autostart entry. Entries for
// unknown folders are left out.
std::vector<OwnDesktopEntry> OwnDesktopEntries(const UninstallFolders& folders);

enum class UninstallAction { kRemoveFile, kRemoveFolder, kDeleteUserKey };

struct UninstallStep {
  UninstallAction action;
  std::string target;  // a path, or a key path of the user store
  std::string root;    // the folder a path must stay inside
};

struct UninstallPlan {
  std::vector<UninstallStep> steps;  // in the manifest's order
  std::vector<std::string> refused;  // names the uninstaller leaves alone
};

// The steps for the manifest's entries. Files must lie inside the install folder or be one of
// OwnDesktopEntries (the autostart entry among them); a folder must lie inside the install
// folder; the key must be the program's own, "mrxolbendifavq" (letter case aside, as the store
// compares). Paths must be absolute and plain: no "." or ".." parts, no doubled "/".
UninstallPlan PlanUninstall(const std::vector<__UNISTINFO>& entries,
                            const UninstallFolders& folders);

struct UninstallReport {
  std::vector<std::string> removed;
  std::vector<std::string> failed;   // still there
  std::vector<std::string> refused;  // left alone on purpose
};

// Carries out the plan for `entries`, then removes the menu folders the entries leave empty, the
// pages' data folder with everything in it (only that folder: a link there is removed as a link),
// the program's own files in the install folder that no manifest lists (its icon, the unpacked
// customer-service library), the uninstaller `selfPath` and, when they are empty, the install
// folder and the data folder above it. Anything else in the install folder stays, and the folder
// with it. `removeSelf`, when given, takes the uninstaller's own file away in place of removing it
// inside the install folder (root, path): a system that cannot delete a running program's file
// moves it out instead.
using SelfRemover =
    std::function<platform::RemoveResult(const std::string& root, const std::string& path)>;
UninstallReport RunUninstall(const std::vector<__UNISTINFO>& entries,
                             const UninstallFolders& folders, const std::string& selfPath,
                             const SelfRemover& removeSelf = nullptr);

}  // namespace install
