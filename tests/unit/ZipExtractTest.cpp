// Extracting whole archive files, the folder helpers, and archives made by real zip tools.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include "tests/support/win32/WinTestSupport.h"
#else
#include <utime.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "package/ZipExtract.h"
#include "tests/unit/ZipTestArchive.h"

// Test entries name only the fields a case changes; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;
using ziptest::Entry;

class ZipExtractTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(temp.path().empty()); }
  std::string Archive(const std::vector<Entry>& entries) {
    const std::string path = temp / "archive.zip";
    ziptest::WriteBytes(path, ziptest::MakeZip(entries));
    return path;
  }

  ziptest::ScopedTimeZone tz{"UTC0"};
  ziptest::TempFolder temp;
};

TEST_F(ZipExtractTest, CreatesTheDestinationAndWritesEveryEntry) {
  const std::string archive = Archive({
      {.name = "lib/one.so", .data = "1", .deflate = true},
      {.name = "secret", .data = "s", .flags = 1},  // fails, the rest goes on
      {.name = "two.so", .data = "2"},
  });
  const std::string dest = temp / "x/y/z";
  EXPECT_TRUE(ExtractZipToFolder(dest, archive));
  EXPECT_EQ(ziptest::ReadBytes(dest + "/lib/one.so"), "1");
  EXPECT_EQ(ziptest::ReadBytes(dest + "/two.so"), "2");
  EXPECT_EQ(ziptest::ListTree(dest),
            (std::set<std::string>{"lib/", "lib/one.so", "secret", "two.so"}));
  // Into an existing folder, with a trailing separator, replacing what is there.
  ziptest::WriteBytes(dest + "/two.so", "old");
  EXPECT_TRUE(ExtractZipToFolder(dest + "/", archive));
  EXPECT_EQ(ziptest::ReadBytes(dest + "/two.so"), "2");
}

TEST_F(ZipExtractTest, FailurePaths) {
  const std::string archive = Archive({{.name = "a", .data = "a"}});
  ziptest::WriteBytes(temp / "not.zip", std::string(100, 'n'));
  ziptest::WriteBytes(temp / "file", "f");
  const struct {
    const char* what;
    std::string dest;
    std::string archive;
  } cases[] = {
      {"no destination", "", archive},
      {"no archive path", temp / "d1", ""},
      {"no archive there", temp / "d2", temp / "missing.zip"},
      {"a destination that cannot be made", temp / "file/d3", archive},
      {"not a zip archive", temp / "d4", temp / "not.zip"},
      {"a folder as the archive", temp / "d5", temp.path()},
  };
  for (const auto& c : cases) EXPECT_FALSE(ExtractZipToFolder(c.dest, c.archive)) << c.what;
  // No archive, no destination folder.
  EXPECT_FALSE(fs::exists(testpaths::P(temp / "d2")));
  EXPECT_FALSE(fs::exists(testpaths::P(temp / "d1")));
}

// Bytes this process has read through system calls so far.
uint64_t BytesRead() {
#ifdef _WIN32
  return wintest::BytesRead();
#endif
  std::ifstream io("/proc/self/io");
  std::string field;
  uint64_t value = 0;
  while (io >> field >> value) {
    if (field == "rchar:") return value;
  }
  return 0;
}

// An end record that claims more entries than the central directory holds: every entry the
// directory does hold is extracted, and the archive is read about once, not once per claimed
// entry (which took minutes for an archive of a megabyte).
TEST_F(ZipExtractTest, ATruncatedCentralDirectoryIsWalkedOnce) {
  const std::string bytes = ziptest::TruncatedCentralDirectory(1000);
  const std::string archive = temp / "truncated.zip";
  ziptest::WriteBytes(archive, bytes);
  const std::string dest = temp / "out";
  const uint64_t before = BytesRead();
  EXPECT_TRUE(ExtractZipToFolder(dest, archive));
  const uint64_t read = BytesRead() - before;
  EXPECT_EQ(ziptest::ListTree(dest).size(), 1000u);
  EXPECT_EQ(ziptest::ReadBytes(dest + "/f00999"), std::string(64, 'a' + 999 % 26));
  EXPECT_LT(read, 8 * bytes.size())
      << "read " << read << " bytes of a " << bytes.size() << "-byte archive";
}

TEST_F(ZipExtractTest, FolderHelpers) {
  ziptest::WriteBytes(temp / "file", "f");
#ifdef _WIN32
  // A junction is Windows' link to a folder that any user may make (Wine 8 makes none).
  const bool link = wintest::MakeJunction(temp.path(), temp / "link");
#else
  fs::create_directory_symlink(temp.path(), temp / "link");
  const bool link = true;
#endif
  EXPECT_TRUE(FolderExists(temp.path()));
  EXPECT_TRUE(FolderExists(temp.path() + "/"));
  if (link) {
    EXPECT_TRUE(FolderExists(temp / "link"));
  }
  EXPECT_FALSE(FolderExists(temp / "file"));
  EXPECT_FALSE(FolderExists(temp / "missing"));

  EXPECT_TRUE(CreateFolderTree(temp / "a/b/c"));
  EXPECT_TRUE(fs::is_directory(testpaths::P(temp / "a/b/c")));
  EXPECT_FALSE(CreateFolderTree(temp / "a/b/c"));  // it was there already
  EXPECT_TRUE(CreateFolderTree(temp / "a//d///"));
  EXPECT_TRUE(fs::is_directory(testpaths::P(temp / "a/d")));
  EXPECT_FALSE(CreateFolderTree(temp / "file/sub"));
}

// Archives made by Info-ZIP's zip and by the build's own packer (libarchive through CMake) read
// back with their content, folders and modification times.
TEST_F(ZipExtractTest, ArchivesOfRealTools) {
#ifdef _WIN32
  GTEST_SKIP() << "the archiving tools are the build machine's, which a Windows program under "
                  "Wine cannot start";
#else
  const std::string src = temp / "src";
  fs::create_directories(src + "/sub");
  ziptest::WriteBytes(src + "/sub/data.bin", std::string(50000, 'q') + "end");
  ziptest::WriteBytes(src + "/top.txt", "top");
  const utimbuf when{1500000000, 1600000000};  // access, modification
  ASSERT_EQ(::utime((src + "/sub/data.bin").c_str(), &when), 0);
  const struct {
    const char* tool;
    std::string command;
  } tools[] = {
      {"zip", "cd " + src + " && zip -q -r ../made.zip sub top.txt"},
      {"cmake", "cd " + src + " && cmake -E tar cf ../made.zip --format=zip sub top.txt"},
  };
  for (const auto& t : tools) {
    SCOPED_TRACE(t.tool);
    fs::remove(temp / "made.zip");
    if (std::system((t.command + " >/dev/null 2>&1").c_str()) != 0) {
      ADD_FAILURE() << t.tool << " could not make the archive";
      continue;
    }
    const std::string out = temp / (std::string("out-") + t.tool);
    ASSERT_TRUE(ExtractZipToFolder(out, temp / "made.zip"));
    EXPECT_EQ(ziptest::ReadBytes(out + "/sub/data.bin"), std::string(50000, 'q') + "end");
    EXPECT_EQ(ziptest::ReadBytes(out + "/top.txt"), "top");
    struct stat st {};
    ASSERT_EQ(::stat((out + "/sub/data.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1600000000);
  }
#endif
}

}  // namespace
