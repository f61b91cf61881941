// What the uninstaller removes, decided from the manifest and confined to the places an
// installation writes to: the install folder (the uninstaller's own folder), desktop entries in
// the applications menu folder and desktop entries directly in the desktop folder, and the
// uninstall entry's key in the user store. A manifest that names anything else, or reaches out
// of those folders through "..", a link or a different key, gets nothing else removed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "install/UnistInfo.h"
#include "platform/Folders.h"

namespace install {

struct UninstallFolders {
  std::string installFolder;  // the folder holding the uninstaller, without a trailing "/"
  std::string menuFolder;     // the applications menu folder
  std::string desktopFolder;
  std::string autostartFolder;  // the desktop session's autostart folder
  std::string userStore;        // the user store's file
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

// The steps for the manifest's entries. Files must lie inside the install folder, or be
// desktop entries (".desktop") inside the menu folder or directly in the desktop folder, or be
// the program's own entry directly in the autostart folder; a
// folder must lie inside the install folder; a key must be a plain name below the uninstall key.
// Paths must be absolute and plain: no "." or ".." parts, no doubled "/".
UninstallPlan PlanUninstall(const std::vector<__UNISTINFO>& entries,
                            const UninstallFolders& folders);

struct UninstallReport {
  std::vector<std::string> removed;
  std::vector<std::string> failed;   // still there
  std::vector<std::string> refused;  // left alone on purpose
};

// Carries out the plan for `entries`, then removes the menu folders the entries leave empty, the
// program's own files in the install folder that no manifest lists (its icon, the unpacked
// customer-service library), the uninstaller `selfPath` and, when they are empty, the install
// folder and the data folder above it. Anything else in the install folder stays, and the folder
// with it.
UninstallReport RunUninstall(const std::vector<__UNISTINFO>& entries,
                             const UninstallFolders& folders, const std::string& selfPath);

}  // namespace install
