// The installation's paths and names for one run. Apart from the rest of the plan, since it
// splits the installing file's name as the settings do (app/CIniSettings), which the uninstaller
// has no need of.
#include "app/CIniSettings.h"
#include "install/InstallPlan.h"
#include "platform/FileNames.h"

namespace install {

InstallPlan PlanInstall(const InstallInputs& in) {
  InstallPlan plan;
  plan.installFolder = InstallFolderFor(in.appData);
  if (!plan.installFolder.empty()) {
    plan.installedExe = plan.installFolder + platform::kExecutableFileName;
    plan.uninstaller = plan.installFolder + platform::kUninstallerName;
    plan.configFile = plan.installFolder + kConfigFileName;
    plan.manifestFolder = plan.installFolder + "unist";
    plan.iconFile = plan.installFolder + kIconFileName;
  }
  plan.shortcutFolder = ShortcutFolderFor(in.startMenu);
  if (!plan.shortcutFolder.empty()) {
    plan.menuGameLink = plan.shortcutFolder + "/" + platform::kShortcutName;
    plan.menuUninstallLink = plan.shortcutFolder + "/" + UninstallLinkName();
  }
  if (!in.desktop.empty()) plan.desktopGameLink = in.desktop + "/" + platform::kShortcutName;
  plan.fileName = StorableFileName(FileNameOf(in.modulePath));
  plan.uid = CIniSettings::SplitInstallerName(plan.fileName).first;
  return plan;
}

}  // namespace install
