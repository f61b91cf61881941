// Files put in place whole, the folder lock, and creating inside an open folder.
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileReplace.h"
#include "platform/InstallFiles.h"
#include "tests/unit/TestPaths.h"
#include "tests/unit/ZipTestArchive.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testpaths::P;

bool Writable(const std::string& path) {
  return (static_cast<unsigned>(fs::status(P(path)).permissions()) & 0222) != 0;
}

class FileSystemTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(temp.path().empty()); }
  ziptest::TempFolder temp;
};

TEST_F(FileSystemTest, ReplaceFilePutsTheContentInPlaceWhole) {
  const std::string path = temp / "f.txt";
  EXPECT_TRUE(ReplaceFile(path, "one", {}));
  EXPECT_EQ(ziptest::ReadBytes(path), "one");
  EXPECT_TRUE(ReplaceFile(path, "two", {.flush = Flush::kContentAndName}));
  EXPECT_EQ(ziptest::ReadBytes(path), "two");
  // Without write bits the file is read-only, and a read-only file is replaced all the same.
  EXPECT_TRUE(ReplaceFile(temp / "ro.txt", "r", {.mode = 0444, .flush = Flush::kNothing}));
  EXPECT_FALSE(Writable(temp / "ro.txt"));
  EXPECT_TRUE(ReplaceFile(temp / "ro.txt", "r2", {.mode = 0444}));
  EXPECT_EQ(ziptest::ReadBytes(temp / "ro.txt"), "r2");
  EXPECT_FALSE(Writable(temp / "ro.txt"));

  EXPECT_FALSE(ReplaceFile(temp / "missing/x.txt", "x", {}));
  fs::create_directory(P(temp / "dir"));
  EXPECT_FALSE(ReplaceFile(temp / "dir", "x", {}));
  EXPECT_TRUE(fs::is_directory(P(temp / "dir")));
  EXPECT_FALSE(ReplaceFile(temp / "dir/", "x", {}));
  FlushPendingNames();
  // No temporary file is left behind.
  EXPECT_EQ(ziptest::ListTree(temp.path()), (std::set<std::string>{"dir/", "f.txt", "ro.txt"}));
}

// Four threads count in one file, each step a read-modify-write under the folder's lock: a lost
// step would show in the count.
TEST_F(FileSystemTest, TheFolderLockOrdersReadModifyWrites) {
  const std::string counter = temp / "counter";
  ASSERT_TRUE(ReplaceFile(counter, "0", {}));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        const FolderLock lock(temp.path());
        EXPECT_TRUE(lock.Held());
        std::string text;
        ASSERT_TRUE(ReadSmallFile(counter, 100, &text));
        ASSERT_TRUE(
            ReplaceFile(counter, std::to_string(std::stoi(text) + 1), {.flush = Flush::kNothing}));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ziptest::ReadBytes(counter), "200");
  // The lock leaves nothing beside the files.
  EXPECT_EQ(ziptest::ListTree(temp.path()), std::set<std::string>{"counter"});
  EXPECT_FALSE(FolderLock(temp / "missing").Held());
}

TEST_F(FileSystemTest, FilesAreCreatedInsideAnOpenFolder) {
  Folder root;
  ASSERT_TRUE(root.Open(temp.path()));
  std::vector<std::string> badNames = {"", ".", "..", "a/b"};
#ifdef _WIN32
  // "\" separates names too, and ":" names a stream of another file.
  badNames.insert(badNames.end(), {"a\\b", "a:b"});
#endif
  for (const std::string& name : badNames) {
    EXPECT_FALSE(root.OpenOrCreateChild(name).IsOpen()) << name;
  }
  Folder sub = root.OpenOrCreateChild("sub");
  ASSERT_TRUE(sub.IsOpen());
  EXPECT_TRUE(IsFolder(temp / "sub"));
  EXPECT_TRUE(root.OpenOrCreateChild("sub").IsOpen());

  const std::string file = temp / "sub/f.bin";
  OutputFile out;
  ASSERT_TRUE(out.Create(sub, "f.bin", false));
  ASSERT_TRUE(out.Write("abc", 3));
  ASSERT_TRUE(out.SetTimes(FileTimeFromUnix(1500000000), FileTimeFromUnix(1600000000)));
  ASSERT_TRUE(out.Close());
  testpaths::Stat st{};
  ASSERT_EQ(testpaths::StatOf(file, &st), 0);
  EXPECT_EQ(st.st_mtime, 1600000000);
  EXPECT_EQ(st.st_atime, 1500000000);
  // A file of that name is replaced afresh, a read-only one too.
  ASSERT_TRUE(out.Create(sub, "f.bin", true));
  ASSERT_TRUE(out.Write("new", 3));
  ASSERT_TRUE(out.Close());
  EXPECT_FALSE(Writable(file));
  ASSERT_TRUE(out.Create(sub, "f.bin", false));
  ASSERT_TRUE(out.Write("newer", 5));
  ASSERT_TRUE(out.Close());
  // A folder in the way stays.
  fs::create_directory(P(temp / "sub/d"));
  EXPECT_FALSE(out.Create(sub, "d", false));
  EXPECT_TRUE(IsFolder(temp / "sub/d"));

  {
    // (Closed before the removal below: on Windows an open file keeps its name until closed.)
    InputFile in;
    ASSERT_TRUE(in.Open(file));
    EXPECT_EQ(in.Size(), 5u);
    char buffer[8] = {};
    EXPECT_EQ(in.ReadAt(2, buffer, sizeof(buffer)), 3);
    EXPECT_EQ(std::string(buffer, 3), "wer");
    EXPECT_EQ(in.ReadAt(5, buffer, sizeof(buffer)), 0);
  }
  EXPECT_FALSE(InputFile().Open(temp / "sub"));
  EXPECT_FALSE(InputFile().Open(temp / "missing"));

  EXPECT_TRUE(RemoveFile(file));
  EXPECT_FALSE(RemoveFile(file));
  EXPECT_TRUE(CreateFolder(temp / "made"));
  EXPECT_FALSE(CreateFolder(temp / "made"));
  EXPECT_TRUE(IsFolder(CurrentFolder()));
}

TEST(LocalTimeTest, OutOfRangeFieldsRollOver) {
  const auto at = [](int year, int month, int day, int hour) {
    return LocalTimeToFileTime({year, month, day, hour, 0, 0});
  };
  ASSERT_TRUE(at(2024, 1, 1, 0));
  EXPECT_EQ(at(2024, 13, 1, 0), at(2025, 1, 1, 0));
  EXPECT_EQ(at(2024, 2, 30, 0), at(2024, 3, 1, 0));
  EXPECT_EQ(at(2024, 1, 1, 25), at(2024, 1, 2, 1));
  EXPECT_EQ(at(2024, 0, 1, 0), at(2023, 12, 1, 0));
}

}  // namespace
}  // namespace platform
