// The shell on Windows, under Wine: known folders, the user store in the registry, shell links,
// the log-in start's command line and the module's own resources.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/AutoStart.h"
#include "install/InstallPlan.h"
#include "platform/FileNames.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"
#include "platform/Resources.h"
#include "platform/Shortcut.h"
#include "platform/UserStore.h"
#include "platform/win32/api/Shell.h"

namespace {

// The running test's name, so that tests run side by side (ctest -j) keep apart.
std::string TestName() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// A key of the test's own below the hive, removed before and after.
class UserStoreTest : public ::testing::Test {
 protected:
  const std::string root = "Software\\mrvq-tests\\" + TestName();
  const std::string store = "HKEY_CURRENT_USER\\" + root;
  void SetUp() override { ASSERT_TRUE(w32::DeleteUserTree(root)); }
  void TearDown() override { EXPECT_TRUE(w32::DeleteUserTree(root)); }
};

TEST_F(UserStoreTest, ValuesReadBackFromTheRegistry) {
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\mrxolbendifavq";
  ASSERT_TRUE(platform::CreateUserKey(store, key));
  ASSERT_TRUE(platform::SetUserString(store, key, "DisplayName", "Aurvane"));
  ASSERT_TRUE(platform::SetUserString(store, key, "玩家", "C:\\Users\\玩家\\AppData"));
  ASSERT_TRUE(platform::SetUserString(store, key, "Empty", ""));
  // What Windows' own readers see: the values in the registry, below the store's key.
  EXPECT_EQ(w32::GetUserString(root + "\\" + key, "DisplayName"), "Aurvane");
  EXPECT_EQ(w32::GetUserString(root + "\\" + key, "玩家"), "C:\\Users\\玩家\\AppData");
  // Key paths and value names ignore letter case, "/" separates too.
  EXPECT_EQ(platform::GetUserString(store,
                                    "software/microsoft/WINDOWS/CurrentVersion/Uninstall/"
                                    "MRXOLBENDIFAVQ",
                                    "displayname", "-"),
            "Aurvane");
  EXPECT_EQ(platform::GetUserString(store, key, "Empty", "-"), "");
  EXPECT_EQ(platform::GetUserString(store, key, "Missing", "fallback"), "fallback");
  EXPECT_EQ(platform::GetUserString(store, key + "\\none", "DisplayName", "fallback"), "fallback");
  // Chinese key names too, read back through the hive's own functions.
  ASSERT_TRUE(platform::SetUserString(store, "软件\\玩家", "名字", "值"));
  EXPECT_EQ(w32::GetUserString(root + "\\软件\\玩家", "名字"), "值");
  // A value written again is replaced, not added.
  ASSERT_TRUE(platform::SetUserString(store, key, "DisplayName", "另一个"));
  EXPECT_EQ(platform::GetUserString(store, key, "DisplayName", ""), "另一个");
}

TEST_F(UserStoreTest, TheUninstallEntryGoesWholeAndAloneAndOnlyOnce) {
  const std::string ours = install::UninstallKeyPath();
  const std::string other = std::string(install::kUninstallKeyRoot) + "OtherProgram";
  const install::NamedValues values = install::UninstallEntryValues(
      "C:/Users/玩家/AppData/Roaming/plyroom/mrxolbendifavq/", "http://game.example/");
  for (const auto& [name, value] : values) {
    ASSERT_TRUE(platform::SetUserString(store, ours, name, value)) << name;
  }
  // The entry's paths as the list of installed programs reads them.
  EXPECT_EQ(platform::GetUserString(store, ours, "UninstallString", ""),
            "C:\\Users\\玩家\\AppData\\Roaming\\plyroom\\mrxolbendifavq\\unists.exe");
  EXPECT_EQ(platform::GetUserString(store, ours, "DisplayIcon", ""),
            "C:\\Users\\玩家\\AppData\\Roaming\\plyroom\\mrxolbendifavq\\mrxolbendifavq.exe");
  EXPECT_EQ(platform::GetUserString(store, ours, "URLInfoAbout", ""), "http://game.example/");
  EXPECT_EQ(platform::GetUserString(store, ours, "PRODUCT_Version", ""), "1.1.5.1");

  ASSERT_TRUE(platform::SetUserString(store, ours + "\\Sub", "x", "y"));
  ASSERT_TRUE(platform::SetUserString(store, other, "DisplayName", "Other"));
  EXPECT_TRUE(platform::DeleteUserKey(store, ours));
  EXPECT_EQ(w32::GetUserString(root + "\\" + ours, "DisplayName"), std::nullopt);
  EXPECT_EQ(w32::GetUserString(root + "\\" + ours + "\\Sub", "x"), std::nullopt);
  EXPECT_EQ(platform::GetUserString(store, other, "DisplayName", ""), "Other");
  // Gone already: still true.
  EXPECT_TRUE(platform::DeleteUserKey(store, ours));
}

TEST_F(UserStoreTest, StoresThatAreNotTheHiveTakeNothing) {
  for (const std::string bad :
       {"", "HKEY_LOCAL_MACHINE\\Software", "HKEY_CURRENT_USERX", "C:/Users/x/registry.ini"}) {
    EXPECT_FALSE(platform::CreateUserKey(bad, "k")) << bad;
    EXPECT_FALSE(platform::SetUserString(bad, "k", "n", "v")) << bad;
    EXPECT_EQ(platform::GetUserString(bad, "k", "n", "f"), "f") << bad;
    EXPECT_FALSE(platform::DeleteUserKey(bad, "k")) << bad;
  }
  // An empty key path would be the store's root itself: never written or deleted.
  EXPECT_FALSE(platform::SetUserString(store, "", "n", "v"));
  EXPECT_FALSE(platform::DeleteUserKey(store, " \\ "));
  EXPECT_EQ(platform::UserStorePath(), "HKEY_CURRENT_USER");
}

TEST_F(UserStoreTest, TheLogInStartIsAQuotedCommandLineInTheRunKey) {
  const std::string program =
      "C:/Users/玩家 一/AppData/Roaming/plyroom/mrxolbendifavq/"
      "mrxolbendifavq.exe";
  const std::string command = install::LoginStartCommand(program);
  EXPECT_EQ(command,
            "\"C:\\Users\\玩家 一\\AppData\\Roaming\\plyroom\\mrxolbendifavq\\mrxolbendifavq.exe\" "
            "-hh");
  ASSERT_TRUE(
      platform::SetUserString(store, install::kRunKeyPath, platform::kAutostartEntryName, command));
  EXPECT_EQ(w32::GetUserString(root + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                               "mrxolbendifavq"),
            command);
  EXPECT_TRUE(
      platform::DeleteUserValue(store, install::kRunKeyPath, platform::kAutostartEntryName));
  EXPECT_EQ(platform::GetUserString(store, install::kRunKeyPath, "mrxolbendifavq", "gone"), "gone");
  EXPECT_TRUE(
      platform::DeleteUserValue(store, install::kRunKeyPath, platform::kAutostartEntryName));
}

TEST_F(UserStoreTest, TheRunValueFollowsTheSetting) {
  const std::string program =
      "C:/Users/玩家/AppData/Roaming/plyroom/mrxolbendifavq/"
      "mrxolbendifavq.exe";
  const std::string run = root + "\\" + install::kRunKeyPath;
  using autostart::Result;
  EXPECT_EQ(autostart::ApplyRunValue(1, program, store), Result::kWritten);
  EXPECT_EQ(w32::GetUserString(run, "mrxolbendifavq"), install::LoginStartCommand(program));
  // Another program's value beside it stays whatever happens to ours.
  ASSERT_TRUE(w32::SetUserString(run, "Other", "\"C:\\other.exe\""));
  EXPECT_EQ(autostart::ApplyRunValue(-1, program, store), Result::kLeft);
  EXPECT_EQ(w32::GetUserString(run, "mrxolbendifavq"), install::LoginStartCommand(program));
  EXPECT_EQ(autostart::ApplyRunValue(0, program, store), Result::kRemoved);
  EXPECT_EQ(w32::GetUserString(run, "mrxolbendifavq"), std::nullopt);
  EXPECT_EQ(autostart::ApplyRunValue(0, program, store), Result::kLeft);
  EXPECT_EQ(w32::GetUserString(run, "Other"), "\"C:\\other.exe\"");
}

TEST(CommandLineTest, ArgumentsSplitBackIntoTheSameWords) {
  const struct {
    std::vector<std::string> words;
    std::string line;
  } cases[] = {
      {{"ns"}, "ns"},
      {{"ns", "30"}, "ns 30"},
      {{""}, "\"\""},
      {{"a b"}, "\"a b\""},
      {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"C:\\dir\\"}, "C:\\dir\\"},
      {{"C:\\my dir\\"}, "\"C:\\my dir\\\\\""},
      {{"a\\\\\"b"}, "\"a\\\\\\\\\\\"b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::WindowsArguments(c.words), c.line) << c.line;
}

TEST(KnownFolderTest, EveryFolderIsAbsoluteAndWrittenWithSlashes) {
  for (const platform::SpecialFolder folder :
       {platform::SpecialFolder::kAppData, platform::SpecialFolder::kStartMenu,
        platform::SpecialFolder::kDesktop, platform::SpecialFolder::kInternetCache,
        platform::SpecialFolder::kAutostart}) {
    const std::string path = platform::GetSpecialFolderPath(folder);
    SCOPED_TRACE(path);
    ASSERT_GE(path.size(), 4u);
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                path[2] == '/');
    EXPECT_EQ(path.find('\\'), std::string::npos);
    EXPECT_NE(path.back(), '/');
  }
  // The shell's own answers, with "\".
  const std::string appData = w32::KnownFolderPath(w32::KnownFolder::kRoamingAppData);
  EXPECT_EQ(platform::NativePath(platform::GetSpecialFolderPath(platform::SpecialFolder::kAppData)),
            appData);
  EXPECT_TRUE(appData.ends_with("\\AppData\\Roaming") || appData.ends_with("\\Application Data"))
      << appData;
  // The start menu's Programs lies in the roaming profile, Startup inside it.
  const std::string programs = w32::KnownFolderPath(w32::KnownFolder::kPrograms);
  EXPECT_EQ(w32::KnownFolderPath(w32::KnownFolder::kStartup).rfind(programs + "\\", 0), 0u);
}

std::filesystem::path U8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Links in a folder of the test's own, below the user's application data, with Chinese names.
class ShortcutTest : public ::testing::Test {
 protected:
  std::string folder;
  void SetUp() override {
    folder = platform::GetSpecialFolderPath(platform::SpecialFolder::kAppData) + "/mrvq-tests/" +
             TestName() + "/程序/玩家";
    std::error_code error;
    std::filesystem::remove_all(U8(folder), error);
    ASSERT_TRUE(std::filesystem::create_directories(U8(folder), error)) << error.message();
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(U8(folder), error);
  }
};

TEST_F(ShortcutTest, TheLinkReadsBackAsWritten) {
  const std::string link = folder + "/" + platform::kShortcutName;
  const std::string target = folder + "/安装/mrxolbendifavq.exe";
  ASSERT_TRUE(platform::SaveShortcut(link, {"Aurvane", target, {"ns", "a b"}, folder, ""}));
  ASSERT_TRUE(std::filesystem::is_regular_file(U8(link)));

  // Through IShellLinkW, as the shell reads it: the paths with "\".
  const std::optional<w32::ShellLink> raw = w32::LoadShellLink(link);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->target, platform::NativePath(target));
  EXPECT_EQ(raw->arguments, "ns \"a b\"");
  EXPECT_EQ(raw->workingFolder, platform::NativePath(folder));
  // No PNG icon is written into a link: it shows its target's icon.
  EXPECT_EQ(raw->iconFile, "");

  const std::optional<platform::Shortcut> back = platform::ReadShortcut(link);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->target, platform::NativePath(target));
  EXPECT_EQ(back->arguments, std::vector<std::string>{"ns \"a b\""});
}

TEST_F(ShortcutTest, TheInstallersLinkHoldsOnlyItsTarget) {
  const std::string link = folder + "/" + install::UninstallLinkName();
  EXPECT_EQ(install::UninstallLinkName(), "卸载Aurvane.lnk");
  const std::string target = folder + "/unists.exe";
  ASSERT_TRUE(platform::SaveShortcut(link, {"卸载Aurvane", target, {}, "", folder + "/x.png"}));
  const std::optional<w32::ShellLink> raw = w32::LoadShellLink(link);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->target, platform::NativePath(target));
  EXPECT_EQ(raw->arguments, "");
  EXPECT_EQ(raw->workingFolder, "");
  EXPECT_EQ(raw->iconFile, "");
  // A program's icon is taken.
  ASSERT_TRUE(platform::SaveShortcut(link, {"", target, {}, "", target}));
  EXPECT_EQ(w32::LoadShellLink(link)->iconFile, platform::NativePath(target));
}

TEST_F(ShortcutTest, WhatIsNoLinkReadsAsNone) {
  const std::string file = folder + "/notes.lnk";
  {
    std::ofstream out(U8(file), std::ios::binary);
    out << "not a link";
  }
  EXPECT_FALSE(platform::ReadShortcut(file));
  EXPECT_FALSE(platform::ReadShortcut(folder + "/missing.lnk"));
  EXPECT_FALSE(platform::SaveShortcut(folder + "/bad.lnk", {"", "C:/a/\xff.exe", {}, "", ""}));
  EXPECT_EQ(platform::ShortcutProblem("C:/a/\xff.exe"), platform::PathProblem::kNotUtf8);
  EXPECT_EQ(platform::ShortcutProblem("C:/玩家/a.exe"), platform::PathProblem::kNone);
}

// The resource lists the Linux tests link, as the module's own resources here.
TEST(ModuleResourceTest, ListedResourcesAreFoundByTypeAndId) {
  const platform::ResourceBytes hello = platform::FindResource("TEST", 1);
  ASSERT_FALSE(hello.empty());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(hello.data()), hello.size())
                .rfind("resource bytes", 0),
            0u);
  // A PNG skin image and the program's PNG icon (carried under another type name: ICON is an rc
  // keyword), found by their Linux type and id.
  for (const auto& [type, id] : {std::pair<const char*, int>{"PNG", 101}, {"ICON", 5}}) {
    const platform::ResourceBytes png = platform::FindResource(type, id);
    ASSERT_GE(png.size(), 8u) << type;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()), 4), "\x89PNG") << type;
  }
  EXPECT_TRUE(platform::FindResource("PNG", 9999).empty());
  // Straight from the module, as the registrar takes them; type names ignore case there.
  EXPECT_EQ(w32::ModuleResource("test", 1).size, hello.size());
  EXPECT_EQ(w32::ModuleResource("TEST", 2).data, nullptr);
}

}  // namespace
