// The uninstaller's work: it removes what an installation made and nothing else, whatever the
// manifest beside it says.
#include "install/Uninstaller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/CYxGameWeb.h"
#include "install/InstallPlan.h"
#include "install/Installer.h"
#include "install/UnistManifest.h"
#include "platform/IniStore.h"
#include "platform/Resources.h"
#include "platform/UserStore.h"
#include "tests/unit/AppTestSupport.h"

namespace {

namespace fs = std::filesystem;

// As a string literal this array ends in a NUL, which SetUp leaves out by passing sizeof minus
// one.
constexpr unsigned char kUninstallerBytes[] = "#!/bin/sh\n";
constexpr unsigned char kIconBytes[] = "icon";
// An uninstall key of some other program, kept in the same user store; the tests use it to show
// that the uninstaller takes out its own key and not its neighbours.
constexpr const char* kOtherKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\other";

// Runs a real installation inside a temporary home and then the uninstaller on the result. Install
// fills the home, a test may add files or rewrite the manifest, and Uninstall derives the folders,
// reads the manifest and removes. Both halves work on the same home and backend environment, so a
// variable has to be set before the step that is meant to see it.
class UnistUninstallTest : public AppTest {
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
    backend.modulePath = dir + "/dl/12345_678";
    WriteFile(backend.modulePath, "program");
    uninstaller.Set({kUninstallerBytes, sizeof(kUninstallerBytes) - 1});
    icon.Set({kIconBytes, sizeof(kIconBytes) - 1});
  }

  // CheckAndInstall returns false on the run that installs. A failed assertion here leaves this
  // helper but not the calling test, which then goes on without an installation.
  void Install() {
    CYxGameWeb app;
    ASSERT_FALSE(CheckAndInstall(app));
  }
  std::string Folder() const {
    return home + "/.local/share/plyroom/mrxolbendifavq";
  }
  std::string Store() const {
    return home + "/.config/mrxolbendifavq/registry.ini";
  }
  // Variables are looked up in backend.env at the time of the call, so a test can change one
  // between Install and Uninstall. A name not in the map counts as unset.
  install::UninstallFolders Folders(const std::string& self) {
    return install::UninstallFoldersFor(self, [this](const char* name) {
      auto it = backend.env.find(name);
      return it == backend.env.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
  }
  // The folders are worked out from the path of the uninstaller, and the manifest is then read
  // from the resulting installFolder, which can be spelt differently from the folder passed in. A
  // missing manifest fails the test but still runs with an empty list, since a function that
  // returns a value cannot use ASSERT_TRUE.
  install::UninstallReport Uninstall(const std::string& folder) {
    const install::UninstallFolders folders = Folders(folder + "/unists");
    const auto manifest = install::ReadInstalledManifest(folders.installFolder);
    EXPECT_TRUE(manifest);
    return install::RunUninstall(manifest.value_or(std::vector<__UNISTINFO>{}), folders,
                                 folders.installFolder + "/unists");
  }
  // Every path below the test's folder.
  std::set<std::string> Tree() {
    // Holds paths and no contents, so a test that cares about what a file says has to read it as
    // well. Links are listed but not entered, which is the iterator's default.
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) out.insert(e.path().string());
    return out;
  }
  // Replaces the installed manifest, so a test that still wants the genuine entries has to read
  // them first and pass them back in.
  void WriteManifest(const std::vector<__UNISTINFO>& entries) {
    fs::create_directories(Folder() + "/unist");
    WriteFile(Folder() + "/unist/Unist.xml", UnistXmlText(entries));
  }

  std::string home;
  ResourceSwap uninstaller{"UNISTS", 136};
  ResourceSwap icon{"ICON", 5};
};

TEST_F(UnistUninstallTest, RemovesWhatTheInstallationMadeAndNothingElse) {
  // What the player had before: other desktop entries, files and programs in the same folders.
  fs::create_directories(home + "/.local/share/applications/程序/Other");
  WriteFile(home + "/.local/share/applications/程序/Other/other.desktop", "x");
  WriteFile(home + "/.local/share/applications/other.desktop", "x");
  WriteFile(home + "/Desktop/notes.txt", "x");
  fs::create_directories(home + "/.local/share/plyroom/another");
  WriteFile(home + "/.local/share/plyroom/another/data", "x");
  fs::create_directories(home + "/.config/mrxolbendifavq");
  ASSERT_TRUE(platform::SetUserString(Store(), kOtherKey, "DisplayName", "Other"));
  // Taken after the player's files are in place and before Install, so that any path left behind
  // or wrongly removed makes the two trees differ.
  const std::set<std::string> before = Tree();
  const std::string storeBefore = ReadFile(Store());

  Install();
  ASSERT_TRUE(fs::exists(Folder() + "/FerrinAurvane.png"));
  const install::UninstallReport report = Uninstall(Folder());
  EXPECT_TRUE(report.failed.empty());
  EXPECT_TRUE(report.refused.empty());
  EXPECT_EQ(Tree(), before);
  EXPECT_EQ(platform::GetUserString(Store(), kOtherKey, "DisplayName", ""), "Other");
  EXPECT_EQ(platform::GetUserString(
                Store(), "software\\microsoft\\windows\\currentversion\\uninstall\\MRXOLBENDIFAVQ",
                "DisplayName", "<none>"),
            "<none>");
  // The earlier text has to survive byte for byte at the start of the store; the comparison allows
  // for something after it.
  EXPECT_EQ(ReadFile(Store()).substr(0, storeBefore.size()), storeBefore);
}

TEST_F(UnistUninstallTest, AFreshHomeKeepsOnlyTheStandardFolders) {
  // Starts from the tree before the installation; the four standard folders are added below,
  // because the installation creates them and the uninstaller leaves them.
  std::set<std::string> expected = Tree();
  Install();
  EXPECT_TRUE(Uninstall(Folder()).failed.empty());
  // The data folder, the menu folder tree and the user store go with their last entries; the
  // desktop's standard folders, made on the way, stay.
  for (const char* standard :
       {"/.local", "/.local/share", "/.local/share/applications", "/.config"}) {
    expected.insert(home + standard);
  }
  EXPECT_EQ(Tree(), expected);
}

TEST_F(UnistUninstallTest, TheProgramsOwnFilesGoAndOthersKeepTheFolder) {
  Install();
  WriteFile(Folder() + "/Lumichat_yx.so", "unpacked by the launcher");
  WriteFile(Folder() + "/main.zip", "left by a cut-short unpacking");
  WriteFile(Folder() + "/screenshot.png", "the player's");
  // The screenshot keeps the install folder from being empty. That the folder stays for this
  // reason does not count as a failure in the report.
  const install::UninstallReport report = Uninstall(Folder());
  EXPECT_TRUE(report.failed.empty());
  EXPECT_FALSE(fs::exists(Folder() + "/Lumichat_yx.so"));
  EXPECT_FALSE(fs::exists(Folder() + "/main.zip"));
  EXPECT_FALSE(fs::exists(Folder() + "/mrxolbendifavq"));
  EXPECT_FALSE(fs::exists(Folder() + "/unists"));
  EXPECT_EQ(ReadFile(Folder() + "/screenshot.png"), "the player's");
}

TEST_F(UnistUninstallTest, ThePagesDataFolderGoesWithoutFollowingLinks) {
  const std::string share = home + "/.local/share";
  const std::string data = share + "/mrxolbendifavq";
  const std::string outside = dir + "/outside";
  struct Case {
    const char* name;
    bool folderIsLink;  // the data folder itself is a link to a folder of the player's
  };
  // The first round checks that removal inside the data folder stops at links, the second that a
  // data folder which is itself a link loses the link and not its target.
  for (const Case& c : {Case{"a folder holding links", false}, Case{"a link", true}}) {
    SCOPED_TRACE(c.name);
    // Clears what the previous round left, since the data path must be free before a link can be
    // created there. The cache and runtime folders need no such step, as create_directories
    // accepts existing ones.
    fs::remove_all(home + "/.local");
    fs::remove_all(outside);
    Install();
    fs::create_directories(outside);
    WriteFile(outside + "/keep.txt", "the player's");
    if (c.folderIsLink) {
      fs::create_symlink(outside, data);
    } else {
      // What the pages leave: the login cookie, stored pages' data, the web-process extension.
      fs::create_directories(data + "/webdata/localstorage");
      fs::create_directories(data + "/webext");
      WriteFile(data + "/webdata/cookies.sqlite", "cookies");
      WriteFile(data + "/webdata/localstorage/item", "stored");
      WriteFile(data + "/webext/libmrvqbridge.so", "extension");
      // One link leads to a folder and one to a file, so a recursive removal that followed either
      // would destroy the player's keep.txt.
      fs::create_symlink(outside, data + "/webdata/elsewhere");
      fs::create_symlink(outside + "/keep.txt", data + "/keep-link");
    }
    // Folders beside it with names like it are not the program's.
    fs::create_directories(share + "/mrxolbendifavq-old");
    // These two share the data folder's name as a prefix, so a match on the beginning of the path
    // instead of on the whole name would remove them.
    WriteFile(share + "/mrxolbendifavq-old/file", "x");
    WriteFile(share + "/mrxolbendifavq.txt", "x");

    // The engine's disk cache and the extension's copy in the session's runtime folder.
    const std::string cache = home + "/.cache/mrxolbendifavq";
    const std::string runtime = dir + "/run/mrxolbendifavq";
    // Uninstall finds the runtime folder through this variable, so it has to be set before that
    // call.
    backend.env["XDG_RUNTIME_DIR"] = dir + "/run";
    for (const std::string& f :
         {cache + "/WebKitCache/Version 16/Records", runtime + "/webext", home + "/.cache/other"}) {
      fs::create_directories(f);
    }
    WriteFile(cache + "/WebKitCache/Version 16/Records/x", "cached");
    WriteFile(runtime + "/webext/libmrvqbridge.so", "extension");
    WriteFile(home + "/.cache/other/keep", "x");

    const install::UninstallReport report = Uninstall(Folder());
    EXPECT_TRUE(report.failed.empty());
    // symlink_status looks at the link itself. A plain exists would follow it to the outside
    // folder, which is still there, and would report true even when asked about a link that should
    // be gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data)));
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_FALSE(fs::exists(runtime));
    EXPECT_TRUE(fs::exists(home + "/.cache/other/keep"));
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "the player's");
    EXPECT_TRUE(fs::is_directory(outside));
    EXPECT_TRUE(fs::exists(share + "/mrxolbendifavq-old/file"));
    EXPECT_TRUE(fs::exists(share + "/mrxolbendifavq.txt"));
  }
}

// The program's own autostart file is created after Install and is not added to the manifest by
// the test, yet it has to go. The other entry is added to the manifest and has to stay.
TEST_F(UnistUninstallTest, TheAutostartEntryGoesAndOnlyItInItsFolder) {
  Install();
  const std::string autostart = home + "/.config/autostart";
  fs::create_directories(autostart);
  WriteFile(autostart + "/mrxolbendifavq.desktop", "[Desktop Entry]\n");
  WriteFile(autostart + "/other.desktop", "the player's");
  // A manifest naming another entry of the folder gets only its own one removed.
  auto manifest = install::ReadInstalledManifest(Folder());
  ASSERT_TRUE(manifest);
  manifest->push_back({autostart + "/other.desktop", UNIST_FILE});
  WriteManifest(*manifest);
  const install::UninstallReport report = Uninstall(Folder());
  EXPECT_TRUE(report.failed.empty());
  // The whole list is compared, so a refusal of any genuine entry would fail the test too.
  EXPECT_EQ(report.refused, std::vector<std::string>{autostart + "/other.desktop"});
  EXPECT_FALSE(fs::exists(autostart + "/mrxolbendifavq.desktop"));
  EXPECT_EQ(ReadFile(autostart + "/other.desktop"), "the player's");
}

// Each entry tries a different way out: plain outside paths, dot segments, links, a relative path,
// whole folders, and registry keys that climb, go deeper or break the store's section syntax. For
// example, applications/../other.desktop starts with a permitted folder but resolves to a file in
// .local/share.
TEST_F(UnistUninstallTest, AManifestCannotReachOutsideTheInstallationsPlaces) {
  Install();
  const std::string docs = home + "/Documents";
  fs::create_directories(docs + "/sub");
  fs::create_directories(home + "/Desktop/sub");
  const std::string victims[] = {
      docs + "/a.txt",
      docs + "/sub/b.txt",
      dir + "/outside.desktop",
      home + "/Desktop/notes.txt",
      home + "/Desktop/sub/deep.desktop",
      home + "/.local/share/applications/readme.txt",
      home + "/.local/share/other.desktop",
  };
  // Every victim gets the same text, so one loop after the uninstallation can show that each is
  // still there and unaltered.
  for (const std::string& v : victims) WriteFile(v, "keep");
  // Entries that go through this link look as if they lay below the install folder while the files
  // they reach are in Documents.
  fs::create_symlink(docs, Folder() + "/docs");           // a link inside the install folder
  fs::create_symlink(docs + "/sub", Folder() + "/tree");  // a link named as a folder
  WriteManifest({
      {docs + "/a.txt", UNIST_FILE},
      {Folder() + "/../../../Documents/a.txt", UNIST_FILE},
      {Folder() + "/docs/a.txt", UNIST_FILE},
      {Folder() + "/./docs/sub/b.txt", UNIST_FILE},
      {dir + "/outside.desktop", UNIST_FILE},
      {home + "/Desktop/notes.txt", UNIST_FILE},
      {home + "/Desktop/sub/deep.desktop", UNIST_FILE},
      {home + "/.local/share/applications/readme.txt", UNIST_FILE},
      {home + "/.local/share/applications/../other.desktop", UNIST_FILE},
      {"relative/a.txt", UNIST_FILE},
      {docs, UNIST_FOLDER},
      {Folder(), UNIST_FOLDER},
      {Folder() + "/tree", UNIST_FOLDER},
      {"/", UNIST_FOLDER},
      {"..\\other", UNIST_REGKEY},
      {"mrxolbendifavq\\sub", UNIST_REGKEY},
      {"x]\n[y", UNIST_REGKEY},
  });
  ASSERT_TRUE(platform::SetUserString(Store(), kOtherKey, "DisplayName", "Other"));

  const install::UninstallReport report = Uninstall(Folder());
  for (const std::string& v : victims) EXPECT_EQ(ReadFile(v), "keep") << v;
  EXPECT_EQ(platform::GetUserString(Store(), kOtherKey, "DisplayName", ""), "Other");
  // The links inside the install folder went as links.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Folder() + "/tree")));
  // This link stays because the manifest names paths that lead through it but not the link itself,
  // unlike tree, which has an entry of its own.
  EXPECT_TRUE(fs::exists(fs::symlink_status(Folder() + "/docs")));
  // The manifest has 17 entries. The one that is not refused is tree, whose link is removed
  // without touching the folder it points to.
  EXPECT_EQ(report.refused.size(), 16u);
}

// Within the folders an installation writes to, an edited manifest still reaches only the
// program's own entries: other programs' desktop entries (even inside the program's menu folder)
// and their uninstall keys stay, and so does the user store that still holds them.
TEST_F(UnistUninstallTest, AnEditedManifestRemovesOnlyTheProgramsOwnEntries) {
  Install();
  const std::string menu = home + "/.local/share/applications";
  const std::string others[] = {
      menu + "/other.desktop",
      menu + "/程序/Aurvane/Aurvane/other.desktop",
      home + "/Desktop/other.desktop",
  };
  for (const std::string& o : others) WriteFile(o, "keep");
  ASSERT_TRUE(platform::SetUserString(Store(), kOtherKey, "DisplayName", "Other"));
  // The genuine entries are kept and the foreign ones appended, so that a single run has to tell
  // the two apart. Writing only the foreign ones would not show that the program's own still go.
  std::vector<__UNISTINFO> entries = install::ReadInstalledManifest(Folder()).value();
  for (const std::string& o : others) entries.push_back({o, UNIST_FILE});
  entries.push_back({"other", UNIST_REGKEY});
  WriteManifest(entries);

  const install::UninstallReport report = Uninstall(Folder());
  EXPECT_TRUE(report.failed.empty());
  for (const std::string& o : others) EXPECT_EQ(ReadFile(o), "keep") << o;
  EXPECT_EQ(platform::GetUserString(Store(), kOtherKey, "DisplayName", ""), "Other");
  // The program's own key is gone from the store although the store itself remains for the sake of
  // the other key.
  EXPECT_EQ(platform::GetUserString(Store(), install::UninstallKeyPath(), "DisplayName", "<none>"),
            "<none>");
  // The program's own entries went.
  EXPECT_FALSE(fs::exists(menu + "/程序/Aurvane/Aurvane/Aurvane.desktop"));
  EXPECT_FALSE(fs::exists(menu + "/程序/Aurvane/Aurvane/卸载Aurvane.desktop"));
  EXPECT_FALSE(fs::exists(home + "/Desktop/Aurvane.desktop"));
  // Three foreign desktop entries and one foreign uninstall key make four; the program's own
  // entries are not among the refused.
  EXPECT_EQ(report.refused.size(), 4u);
}

// A well-formed manifest beside the uninstaller is not enough: the folder also has to be
// recognised as an install folder, and Downloads is not.
TEST_F(UnistUninstallTest, OutsideAnInstallFolderNothingIsRemoved) {
  const std::string elsewhere = home + "/Downloads";
  fs::create_directories(elsewhere + "/unist");
  WriteFile(elsewhere + "/photo.jpg", "keep");
  WriteFile(elsewhere + "/unist/Unist.xml",
            UnistXmlText({{elsewhere + "/photo.jpg", UNIST_FILE}, {elsewhere + "/unist", 4}}));
  const install::UninstallFolders folders = Folders(elsewhere + "/unists");
  EXPECT_FALSE(install::IsInstallFolder(folders.installFolder));
  const auto manifest = install::ReadInstalledManifest(folders.installFolder);
  // The manifest can be read and names a file that exists, so the empty list of removals below
  // comes from the check on the folder and not from a lack of entries.
  ASSERT_TRUE(manifest);
  const install::UninstallReport report =
      install::RunUninstall(*manifest, folders, elsewhere + "/unists");
  EXPECT_TRUE(report.removed.empty());
  EXPECT_EQ(ReadFile(elsewhere + "/photo.jpg"), "keep");
}

TEST_F(UnistUninstallTest, TheInstallFolderIsNamedAsTheInstallationNamedIt) {
  // The data folder is reached through a link; the system reports the uninstaller's own path
  // with the link resolved, the manifest has it unresolved.
  fs::create_directories(dir + "/real-share");
  fs::create_symlink(dir + "/real-share", dir + "/share");
  // Set before Install, so that the files land behind the link and the manifest records the
  // unresolved path.
  backend.env["XDG_DATA_HOME"] = dir + "/share";
  Install();
  const std::string linked = dir + "/share/plyroom/mrxolbendifavq";
  const std::string real = dir + "/real-share/plyroom/mrxolbendifavq";
  // The resolved path is turned back into the linked one. The paths in the manifest begin with the
  // linked form and would not match an install folder given in the resolved form.
  EXPECT_EQ(Folders(real + "/unists").installFolder, linked);
  EXPECT_TRUE(Uninstall(real).failed.empty());
  // Checks the resolved path, which shows that the real folder was removed and not just its name
  // through the link.
  EXPECT_FALSE(fs::exists(real));
}

}  // namespace
