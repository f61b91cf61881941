// What the uninstaller may remove, with Windows' paths: drives, "\" and ":" in a manifest's names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/InstallPlan.h"
#include "install/Uninstaller.h"

namespace {

const std::string kRoaming = "C:/users/玩家/AppData/Roaming";
const std::string kInstall = kRoaming + "/plyroom/mrxolbendifavq";
const std::string kMenu = kRoaming + "/Microsoft/Windows/Start Menu/Programs";
const std::string kDesktop = "C:/users/玩家/Desktop";

// Returns a fresh copy each time, so a test can alter one folder without affecting the others, as
// the last test does with the install folder.
install::UninstallFolders Folders() {
  install::UninstallFolders folders;
  folders.installFolder = kInstall;
  folders.menuFolder = kMenu;
  folders.desktopFolder = kDesktop;
  // Startup lies inside the menu folder, so a path in it is also below `kMenu`.
  folders.autostartFolder = kMenu + "/Startup";
  folders.userStore = "HKEY_CURRENT_USER";
  return folders;
}

TEST(WindowsUninstallPlanTest, TheInstallationsOwnNamesAreRemoved) {
  const std::string game = kMenu + "/程序/Aurvane/Aurvane/Aurvane.lnk";
  const std::string uninstall = kMenu + "/程序/Aurvane/Aurvane/卸载Aurvane.lnk";
  // The order matters: the checks below pair steps with entries by index, which holds because
  // nothing is refused and both lists have seven elements.
  const std::vector<__UNISTINFO> manifest = {
      {game, UNIST_FILE},
      {kDesktop + "/Aurvane.lnk", UNIST_FILE},
      {uninstall, UNIST_FILE},
      {"mrxolbendifavq", UNIST_REGKEY},
      {kInstall + "/mrxolbendifavq.exe", UNIST_FILE},
      {kInstall + "/static.ini", UNIST_FILE},
      {kInstall + "/unist", UNIST_FOLDER},
  };
  const install::UninstallPlan plan = install::PlanUninstall(manifest, Folders());
  EXPECT_TRUE(plan.refused.empty());
  ASSERT_EQ(plan.steps.size(), manifest.size());
  // The root is the known folder the entry lies under, not its direct parent: this link sits three
  // folders below `kMenu`.
  EXPECT_EQ(plan.steps[0].root, kMenu);
  EXPECT_EQ(plan.steps[1].root, kDesktop);
  EXPECT_EQ(plan.steps[3].action, install::UninstallAction::kDeleteUserKey);
  // The manifest gives only a bare key name; the step carries the full key path instead.
  EXPECT_EQ(plan.steps[3].target, install::UninstallKeyPath());
  EXPECT_EQ(plan.steps[4].root, kInstall);
  EXPECT_EQ(plan.steps[6].action, install::UninstallAction::kRemoveFolder);
  // Windows starts the program at log-in through the Run key, not a file in Startup.
  for (const install::OwnDesktopEntry& entry : install::OwnDesktopEntries(Folders())) {
    EXPECT_NE(entry.root, kMenu + "/Startup") << entry.path;
  }
}

TEST(WindowsUninstallPlanTest, NamesThatReachOutOrHideSomethingAreRefused) {
  // The first name, once resolved, climbs from unist through the install folder and plyroom to
  // Roaming, ending at Roaming\Other\data.txt. `substr(2)` drops "C:", so that entry is the same
  // path on drive D.
  const std::vector<std::string> refused = {
      // "\" separates names too: ".." hidden behind it.
      kInstall + "/unist\\..\\..\\..\\Other\\data.txt",
      kInstall + "\\..\\other.exe",
      // ":" names a stream of a file, or another drive's relative path.
      kInstall + "/static.ini:hidden",
      "D:" + kInstall.substr(2) + "/x",
      "D:relative/plyroom/mrxolbendifavq/x",
      // Not absolute, or not plain.
      "plyroom/mrxolbendifavq/x",
      "/users/玩家/AppData/Roaming/plyroom/mrxolbendifavq/x",
      kInstall + "/./x",
      kInstall + "//x",
      // Another program's link of the same name elsewhere.
      kRoaming + "/Other/Aurvane.lnk",
  };
  std::vector<__UNISTINFO> manifest;
  for (const std::string& name : refused) manifest.push_back({name, UNIST_FILE});
  // Folders and keys are held to the rule too: this one resolves to plyroom, the install folder's
  // parent, and the next key is not the program's own.
  manifest.push_back({kInstall + "/unist\\..\\..", UNIST_FOLDER});
  manifest.push_back({"OtherProgram", UNIST_REGKEY});
  const install::UninstallPlan plan = install::PlanUninstall(manifest, Folders());
  EXPECT_TRUE(plan.steps.empty());
  // All twelve entries must be reported as refused; one dropped silently would leave the counts
  // unequal.
  EXPECT_EQ(plan.refused.size(), manifest.size());
}

TEST(WindowsUninstallPlanTest, AnInstallFolderNamedWithBackslashesIsNone) {
  install::UninstallFolders folders = Folders();
  // This is the same place as `kInstall`, differing only in its separators, so the last check
  // shows that the spelling alone decides.
  folders.installFolder = "C:\\users\\玩家\\AppData\\Roaming\\plyroom\\mrxolbendifavq";
  EXPECT_FALSE(install::IsInstallFolder(folders.installFolder));
  const install::UninstallPlan plan =
      install::PlanUninstall({{folders.installFolder + "\\static.ini", UNIST_FILE}}, folders);
  // With no valid install folder, even a file whose name begins with exactly that text gets no
  // step.
  EXPECT_TRUE(plan.steps.empty());
  EXPECT_TRUE(install::IsInstallFolder(kInstall));
}

}  // namespace
