// What the uninstaller may remove, decided from the manifest's text and the folders alone: no
// file is looked at here.
#include <algorithm>

#include "install/InstallPlan.h"
#include "install/UninstallRules.h"
#include "install/Uninstaller.h"
#include "platform/Ascii.h"
#include "platform/FileNames.h"

namespace install {
namespace rules {
namespace {

// The length of an absolute path's root: "/", on Windows a drive's "C:/"; 0 when the path is not
// absolute.
size_t RootLength(std::string_view path) {
#ifdef _WIN32
  const bool letter = path.size() >= 3 &&
                      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path[1] == ':' && path[2] == '/' ? 3 : 0;
#else
  return !path.empty() && path.front() == '/' ? 1 : 0;
#endif
}

}  // namespace

// An absolute path without "." or ".." parts, doubled or trailing "/": what it names can be told
// from its text alone. On Windows "\" also separates names and ":" names a file's streams, so a
// path with either past its drive is not plain.
bool IsPlainPath(std::string_view path) {
  const size_t root = RootLength(path);
  if (root == 0 || path.size() <= root || path.back() == '/') return false;
#ifdef _WIN32
  if (path.find_first_of("\\:", root) != std::string_view::npos) return false;
#endif
  size_t start = root;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// The folder a root may be: a plain path other than "/"; "" when it is not usable.
std::string UsableRoot(const std::string& folder) {
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return IsPlainPath(root) ? root : "";
}

bool IsInside(std::string_view path, std::string_view root) {
  return !root.empty() && path.size() > root.size() + 1 && path.starts_with(root) &&
         path[root.size()] == '/';
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "" : path.substr(0, slash);
}

Roots RootsOf(const UninstallFolders& folders) {
  Roots roots{UsableRoot(folders.installFolder), UsableRoot(folders.menuFolder),
              UsableRoot(folders.desktopFolder), UsableRoot(folders.autostartFolder)};
  if (!IsInstallFolder(roots.install)) roots.install.clear();
  return roots;
}

}  // namespace rules

using rules::IsInside;
using rules::IsPlainPath;
using rules::Roots;
using rules::RootsOf;
using rules::UsableRoot;

std::vector<OwnDesktopEntry> OwnDesktopEntries(const UninstallFolders& folders) {
  const Roots roots = RootsOf(folders);
  std::vector<OwnDesktopEntry> entries;
  if (!roots.menu.empty()) {
    const std::string tree = ShortcutFolderFor(roots.menu);
    entries.push_back({tree + "/" + platform::kShortcutName, roots.menu});
    entries.push_back({tree + "/" + UninstallLinkName(), roots.menu});
  }
  if (!roots.desktop.empty()) {
    entries.push_back({roots.desktop + "/" + platform::kShortcutName, roots.desktop});
  }
  // The installed copy's start with the desktop session. (Windows starts it through a value of
  // the Run key, which goes with the uninstall key.)
#ifndef _WIN32
  if (!roots.autostart.empty()) {
    entries.push_back({roots.autostart + "/" + platform::kAutostartEntryName, roots.autostart});
  }
#endif
  return entries;
}
bool IsInstallFolder(const std::string& folder) {
  const std::string root = UsableRoot(folder);
  const std::string tail = std::string("/") + kDataFolderName + "/" + platform::kExecutableName;
  return !root.empty() && root.size() > tail.size() && root.ends_with(tail);
}
std::string ManifestName(const std::vector<__UNISTINFO>& entries, int type,
                         const std::string& fallback) {
  for (const __UNISTINFO& e : entries) {
    if (e.Type == type) return e.Name;
  }
  return fallback;
}

UninstallPlan PlanUninstall(const std::vector<__UNISTINFO>& entries,
                            const UninstallFolders& folders) {
  const Roots roots = RootsOf(folders);
  const std::vector<OwnDesktopEntry> desktopEntries = OwnDesktopEntries(folders);
  UninstallPlan plan;
  for (const __UNISTINFO& e : entries) {
    switch (e.Type) {
      case UNIST_FILE: {
        const auto own = std::find_if(desktopEntries.begin(), desktopEntries.end(),
                                      [&](const OwnDesktopEntry& d) { return d.path == e.Name; });
        if (!IsPlainPath(e.Name)) {
          plan.refused.push_back(e.Name);
        } else if (IsInside(e.Name, roots.install)) {
          plan.steps.push_back({UninstallAction::kRemoveFile, e.Name, roots.install});
        } else if (own != desktopEntries.end()) {
          plan.steps.push_back({UninstallAction::kRemoveFile, e.Name, own->root});
        } else {
          plan.refused.push_back(e.Name);
        }
        break;
      }
      case UNIST_FOLDER:
        if (IsPlainPath(e.Name) && IsInside(e.Name, roots.install)) {
          plan.steps.push_back({UninstallAction::kRemoveFolder, e.Name, roots.install});
        } else {
          plan.refused.push_back(e.Name);
        }
        break;
      case UNIST_REGKEY:
        if (platform::AsciiEqualsIgnoreCase(e.Name, platform::kExecutableName) &&
            !folders.userStore.empty()) {
          plan.steps.push_back({UninstallAction::kDeleteUserKey, UninstallKeyPath(), ""});
        } else {
          plan.refused.push_back(e.Name);
        }
        break;
      default:
        // Names only: the product, its abbreviation, the user and the executable.
        break;
    }
  }
  return plan;
}
}  // namespace install
