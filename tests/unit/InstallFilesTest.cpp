// The file operations of installing and uninstalling: folders, copies that never replace, and
// removals confined to a folder that never follow a link (a symbolic link on POSIX, a junction on
// Windows).
#include "platform/InstallFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/unit/TestPaths.h"
#include "tests/unit/ZipTestArchive.h"
#ifdef _WIN32
#include "tests/support/win32/WinTestSupport.h"
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;
using testpaths::P;

// A link to the folder `target` at `link`; false where the system makes none for this user.
bool MakeFolderLink(const std::string& target, const std::string& link) {
#ifdef _WIN32
  return wintest::MakeJunction(target, link) && wintest::IsReparsePoint(link);
#else
  std::error_code error;
  fs::create_directory_symlink(target, link, error);
  return !error;
#endif
}

class InstallFilesTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(temp.path().empty()); }
  ziptest::TempFolder temp;
};

TEST_F(InstallFilesTest, FoldersAndCopiesThatNeverReplace) {
  EXPECT_TRUE(CreateFolders(temp / "a/b/c"));
  EXPECT_TRUE(CreateFolders(temp / "a/b/c"));  // there already
  ziptest::WriteBytes(temp / "file", "f");
  EXPECT_FALSE(CreateFolders(temp / "file/sub"));

  ziptest::WriteBytes(temp / "source", "new");
  EXPECT_EQ(CopyFileNoReplace(temp / "source", temp / "a/copy", 0644), CopyResult::kCopied);
  EXPECT_EQ(ziptest::ReadBytes(temp / "a/copy"), "new");
  ziptest::WriteBytes(temp / "source", "newer");
  EXPECT_EQ(CopyFileNoReplace(temp / "source", temp / "a/copy", 0644), CopyResult::kExists);
  EXPECT_EQ(ziptest::ReadBytes(temp / "a/copy"), "new");
  // Without write bits the copy is read-only (on Windows: the read-only attribute).
  EXPECT_EQ(CopyFileNoReplace(temp / "source", temp / "a/ro", 0444), CopyResult::kCopied);
  EXPECT_EQ(static_cast<unsigned>(fs::status(P(temp / "a/ro")).permissions()) & 0222, 0u);
  EXPECT_EQ(CopyFileNoReplace(temp / "missing", temp / "a/none", 0644), CopyResult::kFailed);
  EXPECT_EQ(CopyFileNoReplace(temp / "source", temp / "no/such/folder", 0644), CopyResult::kFailed);
  // No temporary file is left behind.
  EXPECT_EQ(ziptest::ListTree(temp / "a"), (std::set<std::string>{"b/", "b/c/", "copy", "ro"}));

  std::string bytes;
  EXPECT_TRUE(ReadSmallFile(temp / "source", 5, &bytes));
  EXPECT_EQ(bytes, "newer");
  EXPECT_FALSE(ReadSmallFile(temp / "source", 4, &bytes));
  EXPECT_FALSE(ReadSmallFile(temp / "a", 100, &bytes));
  EXPECT_EQ(RealPath(temp / "a/b/../copy"), RealPath(temp / "a/copy"));
  EXPECT_EQ(RealPath(temp / "missing"), "");
}

TEST_F(InstallFilesTest, RemovalsStayInsideTheirFolder) {
  const std::string root = temp / "root";
  ASSERT_TRUE(CreateFolders(root + "/tree/sub"));
  ASSERT_TRUE(CreateFolders(temp / "outside"));
  ASSERT_TRUE(CreateFolders(root + "/empty"));
  ziptest::WriteBytes(root + "/file", "f");
  ziptest::WriteBytes(root + "/tree/sub/deep", "d");
  ziptest::WriteBytes(temp / "outside/keep", "k");
  // A read-only file inside goes with the tree, as the installation made it.
  ziptest::WriteBytes(root + "/tree/ro", "r");
  fs::permissions(P(root + "/tree/ro"), fs::perms::owner_read, fs::perm_options::replace);

  EXPECT_EQ(RemoveFileInside(root, temp / "outside/keep"), RemoveResult::kRefused);
  EXPECT_EQ(RemoveFileInside(root, root + "/../outside/keep"), RemoveResult::kRefused);
  EXPECT_EQ(RemoveTreeInside(root, root), RemoveResult::kRefused);
  EXPECT_EQ(RemoveFileInside(root, "relative/file"), RemoveResult::kRefused);
  EXPECT_EQ(RemoveFileInside(root, root + "/tree"), RemoveResult::kRefused);
  EXPECT_EQ(RemoveTreeInside(root, root + "/file"), RemoveResult::kRefused);
  EXPECT_EQ(RemoveFileInside(root, root + "/missing"), RemoveResult::kMissing);
  EXPECT_EQ(RemoveFileInside(root, root + "/no/such"), RemoveResult::kMissing);
  EXPECT_EQ(RemoveEmptyFolderInside(root, root + "/tree"), RemoveResult::kFailed);

  EXPECT_EQ(RemoveFileInside(root, root + "/file"), RemoveResult::kRemoved);
  EXPECT_EQ(RemoveEmptyFolderInside(root, root + "/empty"), RemoveResult::kRemoved);
  EXPECT_EQ(RemoveTreeInside(root, root + "/tree"), RemoveResult::kRemoved);
  EXPECT_TRUE(fs::is_empty(P(root)));
  EXPECT_EQ(ziptest::ReadBytes(temp / "outside/keep"), "k");
}

// A link inside, to a folder outside, is removed as the link it is: what it leads to stays.
TEST_F(InstallFilesTest, LinksInsideAreRemovedNotFollowed) {
  const std::string root = temp / "root";
  ASSERT_TRUE(CreateFolders(root + "/tree"));
  ASSERT_TRUE(CreateFolders(temp / "outside"));
  ziptest::WriteBytes(temp / "outside/keep", "k");
  if (!MakeFolderLink(temp / "outside", root + "/tree/link") ||
      !MakeFolderLink(temp / "outside", root + "/alone")) {
    GTEST_SKIP() << "this system makes no link to a folder (Wine 8 makes no junction)";
  }
  // Through the link the folder lies outside the root.
  EXPECT_EQ(RemoveFileInside(root, root + "/alone/keep"), RemoveResult::kRefused);
  EXPECT_EQ(RemoveEmptyFolderInside(root, root + "/alone"), RemoveResult::kRefused);
  EXPECT_EQ(RemoveTreeInside(root, root + "/alone"), RemoveResult::kRemoved);
  EXPECT_EQ(RemoveTreeInside(root, root + "/tree"), RemoveResult::kRemoved);
  EXPECT_TRUE(fs::is_empty(P(root)));
  EXPECT_EQ(ziptest::ReadBytes(temp / "outside/keep"), "k");
}

}  // namespace
}  // namespace platform
