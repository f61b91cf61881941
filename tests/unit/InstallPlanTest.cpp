// The installation's plain decisions: where everything goes, how the installed copy is started,
// and that names and paths survive the settings file and the desktop entries unchanged.
#include "install/InstallPlan.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/DesktopEntry.h"
#include "platform/FileNames.h"
#include "platform/IniStore.h"
#include "tests/unit/AppTestSupport.h"

namespace {

TEST(InstallPlanTest, PathsFollowTheUsersFolders) {
  const install::InstallPlan plan = install::PlanInstall({
      "/home/p/.local/share",
      "/home/p/.local/share/applications",
      "/home/p/Desktop",
      "/home/p/Downloads/12345_678",
  });
  const std::string folder = "/home/p/.local/share/plyroom/mrxolbendifavq/";
  EXPECT_EQ(plan.installFolder, folder);
  // The program's own names: mrxolbendifavq.exe, unists.exe and .lnk files on Windows.
  const std::string link = platform::kShortcutExtension;
  EXPECT_EQ(plan.installedExe, folder + platform::kExecutableFileName);
  EXPECT_EQ(plan.uninstaller, folder + platform::kUninstallerName);
  EXPECT_EQ(plan.configFile, folder + "static.ini");
  EXPECT_EQ(plan.manifestFolder, folder + "unist");
  EXPECT_EQ(plan.iconFile, folder + "FerrinAurvane.png");
  const std::string menu = "/home/p/.local/share/applications/程序/Aurvane/Aurvane";
  EXPECT_EQ(plan.shortcutFolder, menu);
  EXPECT_EQ(plan.menuGameLink, menu + "/Aurvane" + link);
  EXPECT_EQ(plan.menuUninstallLink, menu + "/卸载Aurvane" + link);
  EXPECT_EQ(plan.desktopGameLink, "/home/p/Desktop/Aurvane" + link);
  EXPECT_EQ(plan.fileName, "12345_678");
  EXPECT_EQ(plan.uid, "12345");
}

TEST(InstallPlanTest, UnknownFoldersGiveNoPathsInsteadOfPathsAtTheRoot) {
  const install::InstallPlan plan = install::PlanInstall({"", "", "", "setup.bin"});
  EXPECT_EQ(plan.installFolder, "");
  EXPECT_EQ(plan.installedExe, "");
  EXPECT_EQ(plan.menuGameLink, "");
  EXPECT_EQ(plan.desktopGameLink, "");
  EXPECT_EQ(plan.fileName, "setup.bin");  // no folder: the whole path is the name
  EXPECT_EQ(plan.uid, "setup");
}

TEST(InstallPlanTest, InstalledCopyParameters) {
  const struct {
    const char* token;
    bool running;
    std::optional<std::string> parameters;
  } cases[] = {
      {"", false, "ns "},  // the installed copy trims it to "ns"
      {"30", false, "ns 30"},   {"007", false, "ns 007"},
      {"-hh", false, "ns"},  // shown, not hidden
      {"3a", false, "ns"},      {"-5", false, "ns"},
      {"NS", false, "ns"},      {"/s", false, std::nullopt},
      {"/S", false, "ns"},  // only the exact token installs quietly
      {"", true, std::nullopt}, {"30", true, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(install::InstalledCopyParameters(c.token, c.running), c.parameters)
        << "'" << c.token << "' running=" << c.running;
  }
}

TEST(InstallPlanTest, ConfigurationKeysInTheirOrder) {
  const install::NamedValues keys = install::InstallConfigKeys("12345_678");
  std::vector<std::string> names;
  for (const auto& [name, value] : keys) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"key", "uid", "start", "gid", "Install", "DName",
                                             "hotkey", "hotName", "filename", "inner"}));
  const std::map<std::string, std::string> values(keys.begin(), keys.end());
  EXPECT_EQ(values.at("start"), "0");
  EXPECT_EQ(values.at("gid"), "317");
  EXPECT_EQ(values.at("hotkey"), "121");
  EXPECT_EQ(values.at("hotName"), "F10");
  EXPECT_EQ(values.at("filename"), "12345_678");
  EXPECT_EQ(values.at("inner"), "1");
}

using InstallPlanFileTest = AppTest;

// Whatever a downloaded file is called, the settings file gives back the name it was stored as.
TEST_F(InstallPlanFileTest, FileNamesReadBackUnchanged) {
  const std::string names[] = {
      "12345_678",     "a b_c d.exe",   "\"quoted\"", "'single'", " lead_trail ", "x&y<z>_&amp;",
      "玩家_五六.exe", "semi;colon=eq", "[bracket]",  "\"",       "tab\t_end\t",  "\"' mixed'\"",
  };
  for (const std::string& name : names) {
    ASSERT_TRUE(platform::WriteProfileString(IniPath(), "mrvq", "filename", name));
    EXPECT_EQ(platform::ReadProfileString(IniPath(), "mrvq", "filename", "?"), name) << name;
  }
  // Line breaks cannot be part of a settings line; the rest of the name is kept.
  EXPECT_EQ(install::StorableFileName("12\n345_6\r\n78"), "12345_678");
}

TEST(InstallPlanTest, DesktopEntriesStartTheTargetWhateverItsPath) {
#ifdef _WIN32
  GTEST_SKIP() << "desktop entries are Linux's; Windows' shortcuts are .lnk files "
                  "(tests/unit/win32/ShellTest.cpp)";
#else
  const std::string targets[] = {
      "/home/p/.local/share/plyroom/mrxolbendifavq/mrxolbendifavq",
      "/home/a b/\"q\" 'x'/$HOME/`id`/100%/back\\slash/mrxolbendifavq",
      "/home/玩家/新 建/unists",
      "/home/tab\there/new\nline/%f/unists",
  };
  // Read back with the key-file parser the desktops use.
  for (const std::string& target : targets) {
    const auto entry = install::DesktopEntryText("卸载Aurvane", target, "");
    ASSERT_TRUE(entry) << target;
    EXPECT_TRUE(entry->starts_with("[Desktop Entry]\nType=Application\n")) << *entry;
    const auto read = platform::ReadDesktopEntry(*entry);
    ASSERT_TRUE(read) << *entry;
    EXPECT_EQ(read->program, target) << *entry;
    EXPECT_EQ(read->name, "卸载Aurvane");
    EXPECT_EQ(read->icon, "");
  }
  const auto withIcon = install::DesktopEntryText(" Aurvane", "/x/y", "/a b/FerrinAurvane.png");
  ASSERT_TRUE(withIcon);
  const auto read = platform::ReadDesktopEntry(*withIcon);
  ASSERT_TRUE(read) << *withIcon;
  EXPECT_EQ(read->name, " Aurvane") << *withIcon;
  EXPECT_EQ(read->icon, "/a b/FerrinAurvane.png");

  // Text no entry can hold is not written at all rather than written wrong.
  EXPECT_FALSE(install::DesktopEntryText("Aurvane", "/a/\x01/b", ""));
  EXPECT_FALSE(install::DesktopEntryText("Aurvane", "/a/\xff\xfe/b", ""));
  EXPECT_FALSE(install::DesktopEntryText("Aurvane", "/a/b", "/i/\xc0\xaf.png"));
#endif
}

}  // namespace
