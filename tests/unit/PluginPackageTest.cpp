// Deploying the plug-in package beside the executable: the marker rule, the temporary archive,
// and the launcher doing it when it is created.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "package/PluginPackage.h"
#include "platform/FileNames.h"
#include "platform/Resources.h"
#include "tests/unit/AppTestSupport.h"
#include "tests/unit/ZipTestArchive.h"
#include "ui/launcher/CMainWnd.h"

// Test entries name only the fields a case changes; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;

class PluginPackageTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    package = ziptest::MakeZip({
        {.name = platform::kServiceLibraryName, .data = "library", .deflate = true},
        {.name = "libhelper.so", .data = "helper", .deflate = true},
    });
    platform::RegisterResource(kPluginResourceType, kPluginResourceId, ziptest::Bytes(package));
  }
  void TearDown() override {
    platform::UnregisterResource(kPluginResourceType, kPluginResourceId);
    AppTest::TearDown();
  }
  std::string Folder() const { return dir + "/"; }
  std::string Library() const { return Folder() + platform::kServiceLibraryName; }

  std::string package;
};

TEST_F(PluginPackageTest, FirstStartUnpacksThePackageAndLeavesNoArchive) {
  DeployPluginPackage(Folder());
  EXPECT_EQ(ReadFile(Library()), "library");
  EXPECT_EQ(ReadFile(Folder() + "libhelper.so"), "helper");
  EXPECT_FALSE(fs::exists(Folder() + kPluginArchiveName));
}

TEST_F(PluginPackageTest, ThePresentLibraryAloneMarksADoneDeployment) {
  WriteFile(Library(), "older library");
  DeployPluginPackage(Folder());
  EXPECT_EQ(ReadFile(Library()), "older library");
  EXPECT_FALSE(fs::exists(Folder() + "libhelper.so"));
  EXPECT_FALSE(fs::exists(Folder() + kPluginArchiveName));

  // Deleting the library makes the next start unpack everything again.
  fs::remove(Library());
  WriteFile(Folder() + "libhelper.so", "stale helper");
  DeployPluginPackage(dir);  // without the trailing separator too
  EXPECT_EQ(ReadFile(Library()), "library");
  EXPECT_EQ(ReadFile(Folder() + "libhelper.so"), "helper");
}

TEST_F(PluginPackageTest, ALeftoverArchiveIsReplacedUsedAndDeleted) {
  WriteFile(Folder() + kPluginArchiveName, "garbage from an interrupted start");
  DeployPluginPackage(Folder());
  EXPECT_EQ(ReadFile(Library()), "library");
  EXPECT_FALSE(fs::exists(Folder() + kPluginArchiveName));
}

TEST_F(PluginPackageTest, ALinkPlantedAsTheArchiveIsNotWrittenThrough) {
  WriteFile(dir + "/home/victim", "victim");
  MRVQ_LINK_OR_SKIP(dir + "/home/victim", Folder() + kPluginArchiveName);
  DeployPluginPackage(Folder());
  EXPECT_EQ(ReadFile(dir + "/home/victim"), "victim");
  EXPECT_EQ(ReadFile(Library()), "library");
  EXPECT_FALSE(fs::exists(Folder() + kPluginArchiveName));
  EXPECT_FALSE(fs::is_symlink(Folder() + kPluginArchiveName));
}

TEST_F(PluginPackageTest, NothingToDeployOrNowhereToDeployIsQuiet) {
  // A folder that cannot be written to (here: one that cannot exist).
  WriteFile(dir + "/file", "f");
  DeployPluginPackage(dir + "/file/sub/");
  EXPECT_EQ(ReadFile(dir + "/file"), "f");
  // Nor does no folder mean the working folder (the Windows tests' working folder, the build
  // folder, holds the real library: it stays as it was).
  std::error_code error;
  const bool there = fs::exists(platform::kServiceLibraryName);
  const auto written = fs::last_write_time(platform::kServiceLibraryName, error);
  DeployPluginPackage("");
  EXPECT_EQ(fs::exists(platform::kServiceLibraryName), there);
  EXPECT_EQ(fs::last_write_time(platform::kServiceLibraryName, error), written);
  EXPECT_FALSE(fs::exists(kPluginArchiveName));

  // No package in the executable.
  platform::UnregisterResource(kPluginResourceType, kPluginResourceId);
  DeployPluginPackage(Folder());
  EXPECT_FALSE(fs::exists(Library()));
  EXPECT_FALSE(fs::exists(Folder() + kPluginArchiveName));
  EXPECT_FALSE(WritePluginResource(Folder() + kPluginArchiveName));
}

// A package that cannot be unpacked whole (here: the library's data is damaged, or a file beside
// it is) must not leave a library that marks the deployment done, whole or cut short: the next
// start, with a good package, deploys everything.
TEST_F(PluginPackageTest, ADamagedPackageLeavesNothingAndAGoodOneThenDeploys) {
  const std::string good = package;
  const std::vector<std::vector<ziptest::Entry>> damaged = {
      {{.name = "libhelper.so", .data = "helper"},
       {.name = platform::kServiceLibraryName,
        .data = std::string(40000, 'L'),
        .deflate = true,
        .claimedCrc = 1}},
      {{.name = platform::kServiceLibraryName, .data = "library", .deflate = true},
       {.name = "libhelper.so", .data = "helper", .deflate = true, .payload = "\xFF"}},
  };
  for (const auto& entries : damaged) {
    package = ziptest::MakeZip(entries);
    platform::RegisterResource(kPluginResourceType, kPluginResourceId, ziptest::Bytes(package));
    DeployPluginPackage(Folder());
    EXPECT_FALSE(fs::exists(Library()));
    EXPECT_FALSE(fs::exists(Folder() + "libhelper.so"));
    EXPECT_FALSE(fs::exists(Folder() + kPluginArchiveName));
    EXPECT_FALSE(fs::exists(Folder() + kPluginStagingName));
  }
  package = good;
  platform::RegisterResource(kPluginResourceType, kPluginResourceId, ziptest::Bytes(package));
  DeployPluginPackage(Folder());
  EXPECT_EQ(ReadFile(Library()), "library");
  EXPECT_EQ(ReadFile(Folder() + "libhelper.so"), "helper");
  EXPECT_FALSE(fs::exists(Folder() + kPluginStagingName));
}

// What an unpacking cut short by a crash left is cleared away before the next one.
TEST_F(PluginPackageTest, ALeftoverUnpackingIsClearedAway) {
  fs::create_directories(Folder() + kPluginStagingName);
  WriteFile(Folder() + kPluginStagingName + "/" + platform::kServiceLibraryName, "");
  DeployPluginPackage(Folder());
  EXPECT_EQ(ReadFile(Library()), "library");
  EXPECT_FALSE(fs::exists(Folder() + kPluginStagingName));
}

TEST_F(PluginPackageTest, TheLauncherDeploysWhenItIsCreated) {
  WriteFile(IniPath(), "[mrvq]\nstart=1\n");
  {
    CMainWnd launcher(kStartHidden);
    EXPECT_EQ(ReadFile(Library()), "library");
    EXPECT_FALSE(fs::exists(Folder() + kPluginArchiveName));
  }
  backend.RunPending();
}

}  // namespace
