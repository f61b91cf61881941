#include "install/Installer.h"

#include <cstdio>

#include "app/CIniSettings.h"
#include "app/CYxGameWeb.h"
#include "app/HostSettings.h"
#include "app/ProcessUtils.h"
#include "install/InstallPlan.h"
#include "install/UnistManifest.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/Folders.h"
#include "platform/IniStore.h"
#include "platform/InstallFiles.h"
#include "platform/Platform.h"
#include "platform/Resources.h"
#include "platform/Shortcut.h"
#include "platform/UserStore.h"
#include "platform/Utf8.h"

namespace {

constexpr const char* kIconResourceType = "ICON";
constexpr int kIconResourceId = 5;

// The installed copy is the file with a configuration beside it that says so.
bool IsInstalledCopy() {
  const std::string folder = platform::GetModuleDir();
  if (folder.empty()) return false;
  const std::string config = folder + install::kConfigFileName;
  return platform::FileExists(config) &&
         platform::ReadProfileString(config, CIniSettings::kSection, "inner", "") == "1";
}

// Writes the program's icon beside the installed copy; answers the icon file the shortcuts
// show, or "" when there is none to show.
std::string WriteProgramIcon(const install::InstallPlan& plan) {
  const platform::ResourceBytes bytes = platform::FindResource(kIconResourceType, kIconResourceId);
  if (!bytes.empty()) {
    platform::ReplaceFile(
        plan.iconFile, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, {.mode = 0644});
  }
  return platform::FileExists(plan.iconFile) ? plan.iconFile : "";
}

bool SaveShortcut(const std::string& path, const std::string& title, const std::string& target,
                  const std::string& icon) {
  return platform::SaveShortcut(path, {title, target, {}, "", icon});
}

// Tells the player why nothing was installed: on the standard error and, where a display can be
// opened, in a message box.
void ReportRefusal(CYxGameWeb& app, const std::string& installFolder,
                   platform::PathProblem problem) {
  // The folder as text that can be shown: bytes that are no UTF-8 and control characters become
  // replacement characters.
  std::string shown;
  for (const char c : platform::ValidUtf8(installFolder)) {
    shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? std::string("\uFFFD")
                                                               : std::string(1, c);
  }
  const bool notUtf8 = problem == platform::PathProblem::kNotUtf8;
  std::fprintf(stderr,
               "%s: not installed: the install folder \"%s\" %s, so no menu or desktop entry "
               "could start the program there. Use a home folder (or XDG_DATA_HOME) whose path "
               "is valid UTF-8 text without control characters.\n",
               platform::kExecutableName, shown.c_str(),
               notUtf8 ? "is not valid UTF-8 text" : "contains a control character");
  const std::string text = std::string("无法安装：安装文件夹“") + shown + "”" +
                           (notUtf8 ? "的路径不是有效的 UTF-8 文字" : "的路径含有控制字符") +
                           "，开始菜单和桌面的快捷方式无法从那里启动程序。请使用路径只含有效文字"
                           "的主文件夹（或 XDG_DATA_HOME）后再安装。";
  if (!app.openUserInterface || app.openUserInterface()) {
    platform::MessageBox(kNoWindow, text, install::kDisplayName, MB_OK | MB_ICONERROR);
  }
}

// The title a desktop shows for a shortcut: its file name without the extension.
std::string LinkTitle(const std::string& linkName) {
  const std::string extension = platform::kShortcutExtension;
  if (linkName.size() > extension.size() && linkName.ends_with(extension)) {
    return linkName.substr(0, linkName.size() - extension.size());
  }
  return linkName;
}

}  // namespace

BOOL CreateShortcut(CYxGameWeb& app, const std::string& target, const std::string& linkName,
                    BOOL onDesktop, const std::string& icon) {
  const std::string folder = install::ShortcutFolderFor(
      platform::GetSpecialFolderPath(platform::SpecialFolder::kStartMenu));
  if (folder.empty()) return FALSE;
  platform::CreateFolders(folder);
  const std::string title = LinkTitle(linkName);
  const std::string menuLink = folder + "/" + linkName;
  SaveShortcut(menuLink, title, target, icon);
  AddUnistEntry(app, menuLink, UNIST_FILE);
  if (onDesktop) {
    // A desktop folder that does not exist is not made: without one, nothing shows desktop
    // entries.
    const std::string desktop = platform::GetSpecialFolderPath(platform::SpecialFolder::kDesktop);
    if (!desktop.empty()) {
      const std::string desktopLink = desktop + "/" + linkName;
      SaveShortcut(desktopLink, title, target, icon);
      AddUnistEntry(app, desktopLink, UNIST_FILE);
    }
  }
  return TRUE;
}

void WriteUninstallEntry(CYxGameWeb& app, const std::string& installFolder) {
  AddUnistEntry(app, platform::kExecutableName, UNIST_REGKEY);
  const std::string store = platform::UserStorePath();
  const std::string key = install::UninstallKeyPath();
  if (!platform::CreateUserKey(store, key)) return;
  // The home address follows the host settings of the configuration beside the running file,
  // if there is one.
  CIniSettings beside;
  if (const std::string folder = platform::GetModuleDir(); !folder.empty()) {
    beside.SetPath(folder + install::kConfigFileName);
  }
  const std::string home = install::GameHomeAddress(LoadHostSettings(beside));
  const platform::FlushBatch batch;
  for (const auto& [name, value] : install::UninstallEntryValues(installFolder, home)) {
    platform::SetUserString(store, key, name, value);
  }
}

BOOL CheckAndInstall(CYxGameWeb& app) {
  if (IsInstalledCopy()) return TRUE;

  // Every step below goes on whatever the step before it achieved: a later run repeats what
  // failed, and nothing written here ever blocks that.
  app.m_arrUnist.clear();
  const std::string modulePath = platform::GetModulePath();
  const install::InstallPlan plan = install::PlanInstall({
      platform::GetSpecialFolderPath(platform::SpecialFolder::kAppData),
      platform::GetSpecialFolderPath(platform::SpecialFolder::kStartMenu),
      platform::GetSpecialFolderPath(platform::SpecialFolder::kDesktop),
      modulePath,
  });
  // Without an application-data folder there is nowhere to install to.
  if (plan.installFolder.empty()) return FALSE;
  // A folder no shortcut can name would hold a program nothing starts: nothing is installed, and
  // the player learns why.
  if (const platform::PathProblem problem = platform::ShortcutProblem(plan.installFolder);
      problem != platform::PathProblem::kNone) {
    ReportRefusal(app, plan.installFolder, problem);
    return FALSE;
  }

  platform::CreateFolders(plan.installFolder);
  platform::CopyFileNoReplace(modulePath, plan.installedExe, 0755);
  const std::string icon = WriteProgramIcon(plan);
  CreateShortcut(app, plan.installedExe, platform::kShortcutName, TRUE, icon);
  CreateShortcut(app, plan.uninstaller, install::UninstallLinkName(), FALSE, icon);
  WriteUninstallEntry(app, plan.installFolder);
  WriteUninstaller(plan.installFolder);
  AddUnistEntry(app, plan.installedExe, UNIST_FILE);
  // The installed copy writes its autostart entry later, when the player asks for it; the
  // uninstaller takes it away with the rest. (Windows: a value of the Run key, which the
  // uninstaller removes with the uninstall key.)
#ifndef _WIN32
  if (const std::string autostart =
          platform::GetSpecialFolderPath(platform::SpecialFolder::kAutostart);
      !autostart.empty()) {
    AddUnistEntry(app, autostart + "/" + platform::kAutostartEntryName, UNIST_FILE);
  }
#endif

  CIniSettings config;
  config.SetPath(plan.configFile);
  {
    // The keys reach the file together, in one durable replace after the last.
    const platform::FlushBatch batch;
    for (const auto& [key, value] : install::InstallConfigKeys(plan.fileName)) {
      config.WriteString(key, value);
    }
  }

  // The process check runs only when its answer matters.
  const bool quiet = app.m_strCmdLine == "/s";
  const std::optional<std::string> parameters = install::InstalledCopyParameters(
      app.m_strCmdLine, !quiet && IsProcessRunning(platform::kExecutableFileName));
  if (parameters) platform::StartDetached(plan.installedExe, *parameters, plan.installFolder);

  AddUnistEntry(app, plan.configFile, UNIST_FILE);
  AddUnistEntry(app, plan.manifestFolder, UNIST_FOLDER);
  AddUnistEntry(app, install::kProductName, UNIST_PRODUCT);
  AddUnistEntry(app, install::kProductAbbr, UNIST_ABBR);
  AddUnistEntry(app, plan.uid, UNIST_UID);
  AddUnistEntry(app, platform::kExecutableName, UNIST_EXENAME);
  SaveUnistXml(app, plan.installFolder);
  app.m_pUnistDoc.reset();
  return FALSE;
}
