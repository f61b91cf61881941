// Starting with the desktop session: the autostart entry of the installed copy, written,
// rewritten and removed, from the settings dialog's OK and at the launcher's exit.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AutoStart.h"
#include "tests/unit/DialogTestSupport.h"
#include "ui/dialogs/CMessage.h"

namespace {

namespace fs = std::filesystem;

class AutoStartTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
#ifdef _WIN32
    GTEST_SKIP() << "the installed copy lies in the shell's known folder of application data on "
                    "Windows, which a test cannot move into a home of its own, and it starts "
                    "through a Run value (tests/unit/win32/ShellTest.cpp)";
#endif
    installFolder = dir + "/home/.local/share/plyroom/mrxolbendifavq";
    fs::create_directories(installFolder);
    installed = installFolder + "/mrxolbendifavq";
    WriteFile(installed, "#!/bin/sh\n");
    entry = dir + "/home/.config/autostart/mrxolbendifavq.desktop";
  }
  platform::EnvLookup Env() const {
    return [this](const char* name) {
      return backend.env.count(name) != 0 ? std::optional(backend.env.at(name)) : std::nullopt;
    };
  }
  // Runs the launcher as the installed copy, with the settings file beside it.
  void StartInstalled(const std::string& ini) {
    backend.modulePath = installed;
    WriteFile(installFolder + "/static.ini", ini);
    launcher = std::make_unique<CMainWnd>(-1);
    SetMainWindow(launcher.get());
    launcher->ShowWindow(SW_SHOW);
    backend.RunPending();
  }
  std::string installFolder;
  std::string installed;
  std::string entry;
};

TEST_F(AutoStartTest, TheEntryStartsTheInstalledCopyHidden) {
#ifdef _WIN32
  GTEST_SKIP() << "autostart desktop entries are Linux's; Windows starts the program through a "
                  "Run value (tests/unit/win32/ShellTest.cpp)";
#else
  const auto text = autostart::EntryText(
      "/home/p/.local/share/plyroom/mrxolbendifavq/mrxolbendifavq", "/home/p/icon.png");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("[Desktop Entry]\nType=Application\n"), std::string::npos);
  EXPECT_NE(
      text->find("\nExec=\"/home/p/.local/share/plyroom/mrxolbendifavq/mrxolbendifavq\" -hh\n"),
      std::string::npos);
  EXPECT_NE(text->find("\nName=FerrinAurvane\n"), std::string::npos);
  EXPECT_NE(text->find("\nIcon=/home/p/icon.png\n"), std::string::npos);
  // A path no entry can hold gives none.
  EXPECT_FALSE(autostart::EntryText(std::string("/a\x01/b"), ""));
#endif
}

TEST_F(AutoStartTest, WrittenRewrittenAndRemoved) {
  using autostart::Result;
  EXPECT_EQ(autostart::ApplyAutoStart(1, installed, Env()), Result::kWritten);
  const std::string first = ReadFile(entry);
  EXPECT_NE(first.find(installed + "\" -hh"), std::string::npos);
  // A stale entry (an older copy's) is replaced whole.
  WriteFile(entry, "[Desktop Entry]\nExec=/old/place -hh\n");
  EXPECT_EQ(autostart::ApplyAutoStart(1, installed, Env()), Result::kWritten);
  EXPECT_EQ(ReadFile(entry), first);
  // Unknown settings leave it; off removes it, and removing again finds nothing.
  EXPECT_EQ(autostart::ApplyAutoStart(-1, installed, Env()), Result::kLeft);
  EXPECT_TRUE(fs::exists(entry));
  EXPECT_EQ(autostart::ApplyAutoStart(0, installed, Env()), Result::kRemoved);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(autostart::ApplyAutoStart(0, installed, Env()), Result::kLeft);
}

TEST_F(AutoStartTest, OnlyTheInstalledCopyWritesIt) {
  const std::string elsewhere = dir + "/Downloads/mrxolbendifavq";
  fs::create_directories(dir + "/Downloads");
  WriteFile(elsewhere, "#!/bin/sh\n");
  EXPECT_EQ(autostart::ApplyAutoStart(1, elsewhere, Env()), autostart::Result::kLeft);
  EXPECT_FALSE(fs::exists(entry));
  // A link to the installed copy is the installed copy.
  fs::create_symlink(installed, dir + "/link");
  EXPECT_EQ(autostart::ApplyAutoStart(1, dir + "/link", Env()), autostart::Result::kWritten);
  // The entry follows XDG_CONFIG_HOME.
  backend.env["XDG_CONFIG_HOME"] = dir + "/conf";
  EXPECT_EQ(autostart::ApplyAutoStart(1, installed, Env()), autostart::Result::kWritten);
  EXPECT_TRUE(fs::exists(dir + "/conf/autostart/mrxolbendifavq.desktop"));
}

TEST_F(AutoStartTest, AnEntryLinkIsRemovedAsALinkItsTargetUntouched) {
  fs::create_directories(fs::path(entry).parent_path());
  WriteFile(dir + "/precious", "keep");
  fs::create_symlink(dir + "/precious", entry);
  EXPECT_EQ(autostart::ApplyAutoStart(0, installed, Env()), autostart::Result::kRemoved);
  EXPECT_FALSE(fs::is_symlink(entry));
  EXPECT_EQ(ReadFile(dir + "/precious"), "keep");
}

TEST_F(AutoStartTest, SettingsOkAndTheLaunchersExitApplyIt) {
  StartInstalled("[mrvq]\nstart=1\nCloseType=2\nAutoStart=0\n");
  PlayUser([&](HWND h) {
    backend.Click(h, {48, 143});  // 开机自动启动客户端 on
    backend.MouseUp(h, {175, 177});
  });
  CMessage(launcher.get()).DoModal();
  EXPECT_EQ(launcher->autoStart, 1);
  EXPECT_TRUE(fs::exists(entry));

  // Switched off behind the dialog's back (as a hand-edited setting would): the exit removes
  // it.
  launcher->autoStart = 0;
  launcher->SendMessage(WM_CLOSE);
  EXPECT_FALSE(fs::exists(entry));
  launcher.reset();

  // And a start with it on writes it at exit.
  StartInstalled("[mrvq]\nstart=1\nCloseType=2\nAutoStart=1\n");
  launcher->SendMessage(WM_CLOSE);
  EXPECT_TRUE(fs::exists(entry));
}

TEST_F(AutoStartTest, AFolderNoAutostartEntryCanNameIsSaidSoAtOk) {
  // Installed under a data folder whose path has a "$": the menu's entries work, systemd's
  // autostart cannot start a program there.
  backend.env["XDG_DATA_HOME"] = dir + "/da$ta";
  installFolder = dir + "/da$ta/plyroom/mrxolbendifavq";
  fs::create_directories(installFolder);
  installed = installFolder + "/mrxolbendifavq";
  WriteFile(installed, "#!/bin/sh\n");
  StartInstalled("[mrvq]\nstart=1\nCloseType=2\nAutoStart=0\n");
  PlayUser([&](HWND h) {
    backend.Click(h, {48, 143});  // 开机自动启动客户端 on
    backend.MouseUp(h, {175, 177});
  });
  CMessage(launcher.get()).DoModal();
  EXPECT_FALSE(fs::exists(entry));
  ASSERT_EQ(backend.messageBoxes.size(), 1u);
  EXPECT_EQ(backend.messageBoxes[0].text,
            "无法开机自动启动：安装文件夹的路径含有 \\、$ 或 ` 字符，系统的自动启动无法从那里启动"
            "程序。");
  EXPECT_EQ(backend.messageBoxes[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
  // The exit's attempt says nothing more.
  launcher->SendMessage(WM_CLOSE);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(backend.messageBoxes.size(), 1u);
}

}  // namespace
