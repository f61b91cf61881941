// The installation as a whole, on the headless backend, in a temporary home: what it writes,
// in which order, what it starts, and how it behaves over an earlier installation and on a disk
// that refuses writes.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "app/CYxGameWeb.h"
#include "app/HostSettings.h"
#include "install/InstallPlan.h"
#include "install/Installer.h"
#include "install/Uninstaller.h"
#include "install/UnistManifest.h"
#include "platform/IniStore.h"
#include "platform/Resources.h"
#include "platform/UserStore.h"
#include "tests/unit/AppTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Ends in the literal's own zero byte. SetUp hands over sizeof - 1 bytes to leave it out, while
// the comparisons with ReadFile use it as the end of a C string, so the text must hold no zero
// byte of its own.
constexpr unsigned char kUninstallerBytes[] = "#!/bin/sh\nexit 0\n";
constexpr unsigned char kIconBytes[] = "\x89PNG icon";

// A fixture that stages a download in a temporary home and runs the start-up check on it. The path
// helpers build on `home`, which is empty until SetUp has run.
class InstallTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
#ifdef _WIN32
    GTEST_SKIP()
        << "the installation's places are the shell's known folders on Windows (the user's own "
           "application data, Programs and Desktop), which a test cannot move into a home of its "
           "own; Windows' installation and uninstallation are tested end to end under Wine";
#endif
    home = dir + "/home";
    fs::create_directories(home + "/Desktop");
    fs::create_directories(dir + "/dl");
    // The name matters: the part before the underscore becomes the uid (12345), and the whole of
    // it is stored as `filename`.
    SetDownloadedName("12345_678");
    uninstaller.Set({kUninstallerBytes, sizeof(kUninstallerBytes) - 1});
    icon.Set({kIconBytes, sizeof(kIconBytes) - 1});
  }

  // Makes `dir`/dl/`name` the running program, with `bytes` as the content an installation copies.
  // A second call leaves the earlier download on disk and points modulePath at the new one.
  void SetDownloadedName(const std::string& name, const std::string& bytes = "program bytes") {
    backend.modulePath = dir + "/dl/" + name;
    WriteFile(backend.modulePath, bytes);
  }

  // Runs the installation check as start-up does, with `token` as the command token.
  BOOL Install(const std::string& token = "") {
    // A new app for each call, so that two installations in one test share the disk and the
    // backend but no app object, as two separate starts would.
    CYxGameWeb app;
    app.m_strCmdLine = token;
    const BOOL result = CheckAndInstall(app);
    EXPECT_EQ(app.m_pUnistDoc, nullptr);
    return result;
  }

  // Ends in a slash, so file names are appended directly. It is spelled out rather than taken from
  // install::PlanInstall, so a changed plan fails here. It does not follow XDG_DATA_HOME when a
  // test sets that.
  std::string Folder() const {
    return home + "/.local/share/plyroom/mrxolbendifavq/";
  }
  std::string MenuFolder() const {
    return home + "/.local/share/applications/程序/Aurvane/Aurvane/";
  }
  std::string Store() const {
    return home + "/.config/mrxolbendifavq/registry.ini";
  }
  std::string Key() const {
    return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\mrxolbendifavq";
  }
  // Text that does not parse becomes an empty list, so the checks on size and content fail instead
  // of reading an empty optional.
  std::vector<__UNISTINFO> Manifest() {
    auto entries = ParseUnistXml(ReadFile(Folder() + "unist/Unist.xml"));
    return entries.value_or(std::vector<__UNISTINFO>{});
  }
  std::string Config(const char* key) {
    return platform::ReadProfileString(Folder() + "static.ini", "mrvq", key, "<none>");
  }
  // The permission bits without the file type. A missing file gives 0, which fails any comparison
  // with 0755.
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
  }

  std::string home;
  // Resources the installation takes its files from. A test may call Set({}) after SetUp to
  // install without one of them.
  ResourceSwap uninstaller{"UNISTS", 136};
  ResourceSwap icon{"ICON", 5};
};

TEST_F(InstallTest, FullInstallation) {
  // FALSE is the answer after installing; TRUE is what an installed copy gets, as in
  // TheInstalledCopyRunsWhereItLies.
  EXPECT_FALSE(Install(""));

  EXPECT_EQ(ReadFile(Folder() + "mrxolbendifavq"), "program bytes");
  EXPECT_EQ(Mode(Folder() + "mrxolbendifavq"), 0755u);
  EXPECT_EQ(ReadFile(Folder() + "unists"), reinterpret_cast<const char*>(kUninstallerBytes));
  EXPECT_EQ(Mode(Folder() + "unists"), 0755u);

  // The manifest: 12 entries in the order of installation; the autostart entry is listed for the
  // installed copy to write later.
  const std::vector<__UNISTINFO> expected = {
      {MenuFolder() + "Aurvane.desktop", UNIST_FILE},
      {home + "/Desktop/Aurvane.desktop", UNIST_FILE},
      {MenuFolder() + "卸载Aurvane.desktop", UNIST_FILE},
      {"mrxolbendifavq", UNIST_REGKEY},
      {Folder() + "mrxolbendifavq", UNIST_FILE},
      {home + "/.config/autostart/mrxolbendifavq.desktop", UNIST_FILE},
      {Folder() + "static.ini", UNIST_FILE},
      {Folder() + "unist", UNIST_FOLDER},
      {"Aurvane", UNIST_PRODUCT},
      {"mrvq", UNIST_ABBR},
      {"12345", UNIST_UID},
      {"mrxolbendifavq", UNIST_EXENAME},
  };
  // The order counts in this comparison. The uninstaller program and the icon have no entries of
  // their own. The uid 12345 is listed here although the `uid` key in static.ini stays empty.
  EXPECT_EQ(Manifest(), expected);

  // The configuration keys, in their order, as the file holds them.
  EXPECT_EQ(ReadFile(Folder() + "static.ini"),
            "[mrvq]\nkey=\nuid=\nstart=0\ngid=317\nInstall=\nDName=\nhotkey=121\nhotName=F10\n"
            "filename=12345_678\ninner=1\n");

  // Desktop entries for the game in the menu and on the desktop, and the uninstaller's.
  for (const std::string& link :
       {MenuFolder() + "Aurvane.desktop", home + "/Desktop/Aurvane.desktop"}) {
    EXPECT_EQ(ReadFile(link), "[Desktop Entry]\nType=Application\nName=Aurvane\nExec=\"" +
                                  Folder() + "mrxolbendifavq\"\nIcon=" + Folder() +
                                  "FerrinAurvane.png\nTerminal=false\n");
    EXPECT_EQ(Mode(link), 0755u);
  }
  // The leading line break ties the match to whole lines, and the quotes keep a path with spaces
  // one argument.
  EXPECT_NE(ReadFile(MenuFolder() + "卸载Aurvane.desktop")
                .find("\nName=卸载Aurvane\nExec=\"" + Folder() + "unists\"\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(home + "/Desktop/卸载Aurvane.desktop"));

  // The uninstall entry's six values.
  const std::pair<const char*, std::string> values[] = {
      {"DisplayName", "Aurvane"},
      {"UninstallString", Folder() + "unists"},
      {"DisplayIcon", Folder() + "FerrinAurvane.png"},
      {"URLInfoAbout", "http://" + DefaultHostSettings().gameHost + "/"},
      {"Publisher", "Talvenor"},
      {"PRODUCT_Version", "1.1.5.1"},
  };
  for (const auto& [name, value] : values) {
    EXPECT_EQ(platform::GetUserString(Store(), Key(), name, "<none>"), value) << name;
  }

  // The installed copy is started once, with "ns" and the empty token, in the install folder.
  ASSERT_EQ(backend.started.size(), 1u);
  EXPECT_EQ(backend.started[0].program, Folder() + "mrxolbendifavq");
  // The parameters are "ns " with a trailing space for an empty token; that space must not turn
  // into a second, empty argument.
  EXPECT_EQ(backend.started[0].args, std::vector<std::string>{"ns"});
  EXPECT_EQ(backend.started[0].workingFolder, Folder());
}

TEST_F(InstallTest, WhatStartsTheInstalledCopy) {
  // `starts` lists the expected starts, each as its arguments: {{"ns", "30"}} is one start with
  // two arguments, {} is no start.
  const struct {
    const char* token;
    bool running;
    std::vector<std::vector<std::string>> starts;
  } cases[] = {
      {"", false, {{"ns"}}},    {"30", false, {{"ns", "30"}}},
      {"-hh", false, {{"ns"}}}, {"/s", false, {}},
      {"", true, {}},
  };
  // The cases install over one another in the same home, so the count of 12 also shows that the
  // manifest is written anew and does not grow.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    backend.started.clear();
    backend.processes = std::vector<platform::ProcessEntry>{{7, "bash"}};
    // Upper case on purpose: a running copy is recognised whatever the case of its process name.
    if (c.running) backend.processes->push_back({9, "MRXOLBENDIFAVQ"});
    EXPECT_FALSE(Install(c.token));
    std::vector<std::vector<std::string>> starts;
    for (const auto& s : backend.started) starts.push_back(s.args);
    EXPECT_EQ(starts, c.starts);
    // Everything is installed either way.
    EXPECT_EQ(Manifest().size(), 12u);
  }
}

TEST_F(InstallTest, TheInstalledCopyRunsWhereItLies) {
  backend.modulePath = dir + "/mrxolbendifavq";
  WriteFile(backend.modulePath, "program bytes");
  // `inner=1` is what an installation writes into static.ini, and it is the mark by which the copy
  // knows not to install itself again.
  WriteFile(IniPath(), "[mrvq]\ninner=1\n");
  EXPECT_TRUE(Install(""));
  EXPECT_FALSE(fs::exists(home + "/.local/share/plyroom"));
  EXPECT_TRUE(backend.started.empty());

  // Any other value, or no configuration at all, installs.
  WriteFile(IniPath(), "[mrvq]\ninner=0\n");
  EXPECT_FALSE(Install(""));
  EXPECT_TRUE(fs::exists(Folder() + "mrxolbendifavq"));
}

TEST_F(InstallTest, InstallingAgainKeepsTheProgramAndRewritesTheRest) {
  ASSERT_FALSE(Install(""));
  // CloseType is a key the installation does not write, hotkey one it does. After the second run
  // the first must keep its 1 and the second must be back from 122 to 121.
  ASSERT_TRUE(platform::WriteProfileString(Folder() + "static.ini", "mrvq", "CloseType", "1"));
  ASSERT_TRUE(platform::WriteProfileString(Folder() + "static.ini", "mrvq", "hotkey", "122"));
  WriteFile(Folder() + "unists", "old uninstaller");

  // Nothing stands before the underscore, so the uid is empty and the manifest has 12 - 1 = 11
  // entries.
  SetDownloadedName("_99", "a newer download");
  backend.started.clear();
  EXPECT_FALSE(Install(""));
  // The program is copied without replacing, so the first download's bytes stay; the uninstaller
  // is overwritten.
  EXPECT_EQ(ReadFile(Folder() + "mrxolbendifavq"), "program bytes");
  EXPECT_EQ(ReadFile(Folder() + "unists"), reinterpret_cast<const char*>(kUninstallerBytes));
  EXPECT_EQ(Config("filename"), "_99");
  EXPECT_EQ(Config("hotkey"), "121");
  EXPECT_EQ(Config("CloseType"), "1");
  // Only this run's entries; an empty uid adds none.
  const std::vector<__UNISTINFO> manifest = Manifest();
  EXPECT_EQ(manifest.size(), 11u);
  for (const __UNISTINFO& e : manifest) EXPECT_NE(e.Type, UNIST_UID);
  EXPECT_EQ(backend.started.size(), 1u);
}

TEST_F(InstallTest, AnyFileNameIsStoredAndRecordedIntact) {
  const std::string name = "a b&<c>\"'玩家\n_x y.exe";
  // The line break is dropped before storing, and the uid is what precedes the first underscore.
  // The markup characters must come back from the XML manifest unchanged.
  SetDownloadedName(name);
  EXPECT_FALSE(Install(""));
  EXPECT_EQ(Config("filename"), "a b&<c>\"'玩家_x y.exe");
  EXPECT_EQ(Config("inner"), "1");
  EXPECT_EQ(install::ManifestName(Manifest(), UNIST_UID, "?"), "a b&<c>\"'玩家");
  // The settings file still holds one key a line.
  const std::string text = ReadFile(Folder() + "static.ini");
  // One section line and ten keys make 11; a line break left in the name would make 12.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
}

TEST_F(InstallTest, AnInstallFolderNoEntryCanNameIsRefusedWithTheReason) {
  const struct {
    const char* folder;
    const char* reason;
  } cases[] = {
      {"data\xff\xfe", "的路径不是有效的 UTF-8 文字"},
      {"data\x01", "的路径含有控制字符"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::string data = dir + "/" + c.folder;
    // Moves the data folder, and the install folder with it, to a path that no desktop entry can
    // hold.
    backend.env["XDG_DATA_HOME"] = data;
    backend.messageBoxes.clear();
    backend.started.clear();
    EXPECT_FALSE(Install(""));
    // Nothing installed, nothing started: the player is told why instead.
    EXPECT_FALSE(fs::exists(data));
    EXPECT_FALSE(fs::exists(home + "/Desktop/Aurvane.desktop"));
    // The refusal has to come before the first write, so the uninstall entry is missing too.
    EXPECT_FALSE(fs::exists(Store()));
    EXPECT_TRUE(backend.started.empty());
    ASSERT_EQ(backend.messageBoxes.size(), 1u);
    const std::string& text = backend.messageBoxes[0].text;
    // The unusable byte is shown as U+FFFD, which keeps the message itself valid text. Only the
    // start is compared, since the first case has two such bytes and the second has one.
    EXPECT_TRUE(text.starts_with("无法安装：安装文件夹“" + dir + "/data\uFFFD")) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(backend.messageBoxes[0].caption, "FerrinAurvane");
    EXPECT_EQ(backend.messageBoxes[0].type, MB_OK | MB_ICONERROR);
  }
  // Any other folder installs, "%", quotes and backslashes included.
  backend.env["XDG_DATA_HOME"] = dir + "/100% \"o'\"\\$x";
  backend.messageBoxes.clear();
  EXPECT_FALSE(Install(""));
  EXPECT_TRUE(backend.messageBoxes.empty());
  EXPECT_TRUE(fs::exists(dir + "/100% \"o'\"\\$x/plyroom/mrxolbendifavq/mrxolbendifavq"));
  EXPECT_TRUE(fs::exists(home + "/Desktop/Aurvane.desktop"));
}

TEST_F(InstallTest, WithoutAnIconTheEntriesShowNone) {
  icon.Set({});
  EXPECT_FALSE(Install(""));
  EXPECT_FALSE(fs::exists(Folder() + "FerrinAurvane.png"));
  EXPECT_EQ(ReadFile(home + "/Desktop/Aurvane.desktop").find("Icon="), std::string::npos);
  EXPECT_EQ(ReadFile(MenuFolder() + "卸载Aurvane.desktop").find("Icon="), std::string::npos);
  // The uninstall entry names the icon path even when no icon file was written, unlike the desktop
  // entries.
  EXPECT_EQ(platform::GetUserString(Store(), Key(), "DisplayIcon", ""),
            Folder() + "FerrinAurvane.png");
}

TEST_F(InstallTest, WithoutTheUninstallerResourceTheRestIsInstalled) {
  uninstaller.Set({});
  EXPECT_FALSE(Install(""));
  EXPECT_FALSE(fs::exists(Folder() + "unists"));
  // The manifest does not list the uninstaller, so its absence leaves the count at 12.
  EXPECT_EQ(Manifest().size(), 12u);
  EXPECT_EQ(backend.started.size(), 1u);
}

TEST_F(InstallTest, AFolderThatCannotBeWrittenLeavesARetryToFinish) {
  // Something that is not a folder where the data folder belongs: nothing below it can be made.
  fs::create_directories(home + "/.local/share");
  WriteFile(home + "/.local/share/plyroom", "in the way");
  EXPECT_FALSE(Install(""));
  // The installation carried on: the shortcuts and the uninstall entry exist, the start was
  // tried (and fails on the missing program).
  EXPECT_TRUE(fs::exists(home + "/Desktop/Aurvane.desktop"));
  EXPECT_EQ(platform::GetUserString(Store(), Key(), "DisplayName", ""), "Aurvane");
  EXPECT_EQ(backend.started.size(), 1u);

  // With the obstacle gone, a plain second run must complete everything: the failed one may leave
  // nothing behind that passes for a finished installation.
  fs::remove(home + "/.local/share/plyroom");
  EXPECT_FALSE(Install(""));
  EXPECT_EQ(ReadFile(Folder() + "mrxolbendifavq"), "program bytes");
  EXPECT_EQ(Config("inner"), "1");
  EXPECT_EQ(Manifest().size(), 12u);
}

TEST_F(InstallTest, ADiskThatFillsUpDuringTheCopyLeavesNoBrokenProgram) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no per-process file size limit to stage a full disk with";
#else
  // 3 MiB against a limit of 1 MiB, so the copy breaks off partway. The download has to be written
  // before the limit is lowered.
  const std::string program(3 << 20, 'p');
  SetDownloadedName("12345_678", program);
  // Writes past 1 MiB fail as on a full disk.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an error that the copy can handle.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered; an ordinary user could not raise a lowered hard limit again.
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // An EXPECT, because an ASSERT would return here and leave the limit and the ignored signal in
  // force for later tests.
  EXPECT_FALSE(Install(""));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);

  // A cut-off program must not stay under the final name: copies never replace, so the next run
  // would keep it as it is.
  EXPECT_FALSE(fs::exists(Folder() + "mrxolbendifavq"));
  EXPECT_EQ(Config("inner"), "1");
  for (const auto& e : fs::directory_iterator(Folder())) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();  // no leftovers
  }

  // The limit is lifted and the name is free, so this run copies all 3 MiB.
  EXPECT_FALSE(Install(""));
  EXPECT_EQ(ReadFile(Folder() + "mrxolbendifavq"), program);
#endif
}

}  // namespace
