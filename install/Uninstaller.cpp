#include "install/Uninstaller.h"

#include <algorithm>

#include "install/InstallPlan.h"
#include "install/UninstallRules.h"
#include "install/UnistManifest.h"
#include "package/PluginPackage.h"
#include "platform/Ascii.h"
#include "platform/FileNames.h"
#include "platform/InstallFiles.h"
#include "platform/Platform.h"
#include "platform/Shortcut.h"
#include "platform/UserStore.h"

namespace install {

using rules::IsInside;
using rules::IsPlainPath;
using rules::ParentOf;
using rules::Roots;
using rules::RootsOf;
using rules::UsableRoot;

namespace {

// A manifest is a few kilobytes.
constexpr size_t kMaxManifestBytes = 1u << 20;

// Whether the shortcut at `path` starts a program in the install folder. On Windows a link keeps
// its target as written, so the uninstaller reads it back and leaves a link of the same name
// that another program put there; Linux recognises its entries by name and folder alone.
bool StartsInstalledProgram([[maybe_unused]] const std::string& path,
                            [[maybe_unused]] const std::string& installRoot) {
#ifdef _WIN32
  const std::optional<platform::Shortcut> shortcut = platform::ReadShortcut(path);
  // A file that is no link is left too: nothing of it says it is the installation's.
  if (!shortcut) return !platform::FileExists(path);
  std::string target = shortcut->target;
  for (char& c : target) {
    if (c == '\\') c = '/';
  }
  return IsPlainPath(target) && IsInside(target, installRoot);
#else
  return true;
#endif
}

// Windows: the log-in start's value of the Run key, when it starts the installed copy (another
// program's value of the same name stays).
void RemoveLoginStart([[maybe_unused]] const std::string& store,
                      [[maybe_unused]] const std::string& installRoot,
                      [[maybe_unused]] UninstallReport* report) {
#ifdef _WIN32
  if (installRoot.empty()) return;
  const std::string ours = LoginStartCommand(installRoot + "/" + platform::kExecutableFileName);
  const std::string value =
      platform::GetUserString(store, kRunKeyPath, platform::kAutostartEntryName, "");
  if (value.empty() || !platform::AsciiEqualsIgnoreCase(value, ours)) return;
  const std::string what = std::string(kRunKeyPath) + "\\" + platform::kAutostartEntryName;
  if (platform::DeleteUserValue(store, kRunKeyPath, platform::kAutostartEntryName)) {
    report->removed.push_back(what);
  } else {
    report->failed.push_back(what);
  }
#endif
}

}  // namespace

UninstallFolders UninstallFoldersFor(const std::string& selfPath, const platform::EnvLookup& env) {
  UninstallFolders folders;
  folders.installFolder = ParentOf(selfPath);
  std::string named =
      InstallFolderFor(platform::SpecialFolderPath(platform::SpecialFolder::kAppData, env));
  while (named.size() > 1 && named.back() == '/') named.pop_back();
  if (!named.empty() && !folders.installFolder.empty() &&
      platform::RealPath(named) == platform::RealPath(folders.installFolder)) {
    folders.installFolder = named;
  }
  folders.menuFolder = platform::SpecialFolderPath(platform::SpecialFolder::kStartMenu, env);
  folders.desktopFolder = platform::SpecialFolderPath(platform::SpecialFolder::kDesktop, env);
  folders.autostartFolder = platform::SpecialFolderPath(platform::SpecialFolder::kAutostart, env);
  folders.userStore = platform::UserStorePath(env);
  // Base folders come without a trailing "/"; "" when there is none.
  const auto own = [&](const std::string& root) {
    if (!root.empty()) folders.ownFolders.push_back({root, root + "/" + platform::kExecutableName});
  };
  own(platform::SpecialFolderPath(platform::SpecialFolder::kAppData, env));
  // The engine's disk cache is the program's folder in the cache base folder. (Windows' Internet
  // cache is the system's, shared with every program: its entries are cleared by address, never
  // removed as a folder.)
#ifndef _WIN32
  own(ParentOf(platform::SpecialFolderPath(platform::SpecialFolder::kInternetCache, env)));
#endif
  own(platform::AbsoluteEnvPath(env, "XDG_RUNTIME_DIR").value_or(""));
  return folders;
}
std::optional<std::vector<__UNISTINFO>> ReadInstalledManifest(const std::string& installFolder) {
  std::string text;
  const std::string path =
      UsableRoot(installFolder) + "/" + kUnistFolderName + "/" + kUnistFileName;
  if (!platform::ReadSmallFile(path, kMaxManifestBytes, &text)) return std::nullopt;
  return ParseUnistXml(text);
}
UninstallReport RunUninstall(const std::vector<__UNISTINFO>& entries,
                             const UninstallFolders& folders, const std::string& selfPath,
                             const SelfRemover& removeSelf) {
  const Roots roots = RootsOf(folders);
  const UninstallPlan plan = PlanUninstall(entries, folders);
  UninstallReport report;
  report.refused = plan.refused;
  auto note = [&report](platform::RemoveResult result, const std::string& what) {
    switch (result) {
      case platform::RemoveResult::kRemoved:
        report.removed.push_back(what);
        break;
      case platform::RemoveResult::kMissing:
        break;
      case platform::RemoveResult::kRefused:
        report.refused.push_back(what);
        break;
      case platform::RemoveResult::kFailed:
        report.failed.push_back(what);
        break;
    }
  };

  std::vector<std::string> menuFolders;
  for (const UninstallStep& step : plan.steps) {
    switch (step.action) {
      case UninstallAction::kRemoveFile:
        if (step.root != roots.install && !StartsInstalledProgram(step.target, roots.install)) {
          report.refused.push_back(step.target);
          break;
        }
        note(platform::RemoveFileInside(step.root, step.target), step.target);
        if (step.root == roots.menu) menuFolders.push_back(ParentOf(step.target));
        break;
      case UninstallAction::kRemoveFolder:
        note(platform::RemoveTreeInside(step.root, step.target), step.target);
        break;
      case UninstallAction::kDeleteUserKey:
        if (platform::DeleteUserKey(folders.userStore, step.target)) {
          report.removed.push_back(step.target);
        } else {
          report.failed.push_back(step.target);
        }
        RemoveLoginStart(folders.userStore, roots.install, &report);
        break;
    }
  }

  // The shortcuts' folder tree goes as far as the entries leave it empty.
  std::sort(menuFolders.begin(), menuFolders.end());
  menuFolders.erase(std::unique(menuFolders.begin(), menuFolders.end()), menuFolders.end());
  for (std::string folder : menuFolders) {
    while (IsInside(folder, roots.menu)) {
      const platform::RemoveResult result = platform::RemoveEmptyFolderInside(roots.menu, folder);
      if (result == platform::RemoveResult::kRemoved) report.removed.push_back(folder);
      if (result != platform::RemoveResult::kRemoved &&
          result != platform::RemoveResult::kMissing) {
        break;
      }
      folder = ParentOf(folder);
    }
  }

  // The program's own data: the player's login cookie and what the pages stored, the engine's
  // disk cache, the web-process extension. Only folders named after the program right in their
  // base folder, and never through a link.
  for (const UninstallFolders::OwnFolder& own : folders.ownFolders) {
    const std::string root = UsableRoot(own.root);
    if (!root.empty() && own.path == root + "/" + platform::kExecutableName) {
      note(platform::RemoveTreeInside(root, own.path), own.path);
    }
  }

  if (roots.install.empty()) return report;
  // The program's own files, which the manifest does not list: the icon the installation wrote,
  // the customer-service library the launcher unpacks at its first start (and the package's
  // archive and unpacking folder, should an unpacking have been cut short). Then the uninstaller
  // itself.
  for (const char* name : {kIconFileName, platform::kServiceLibraryName, kPluginArchiveName}) {
    const std::string path = roots.install + "/" + name;
    note(platform::RemoveFileInside(roots.install, path), path);
  }
  const std::string staging = roots.install + "/" + kPluginStagingName;
  note(platform::RemoveTreeInside(roots.install, staging), staging);
  if (IsInside(selfPath, roots.install)) {
    note(removeSelf ? removeSelf(roots.install, selfPath)
                    : platform::RemoveFileInside(roots.install, selfPath),
         selfPath);
  }
  // The folders go only when nothing is left in them.
  const std::string dataFolder = ParentOf(roots.install);
  if (platform::RemoveEmptyFolderInside(dataFolder, roots.install) ==
      platform::RemoveResult::kRemoved) {
    report.removed.push_back(roots.install);
    if (platform::RemoveEmptyFolderInside(ParentOf(dataFolder), dataFolder) ==
        platform::RemoveResult::kRemoved) {
      report.removed.push_back(dataFolder);
    }
  }
  return report;
}
}  // namespace install
