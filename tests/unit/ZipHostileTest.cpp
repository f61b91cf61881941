// A hostile archive extracted into a base folder deep inside an otherwise known temporary tree:
// whatever its entries are named or claim, nothing is created or written outside the base
// folder, which the listing of the whole tree shows.
#include <gtest/gtest.h>
#ifdef _WIN32
#include "tests/support/win32/WinTestSupport.h"
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "package/ZipExtract.h"
#include "package/ZipReader.h"
#include "tests/unit/ZipTestArchive.h"

// Test entries name only the fields a case changes; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;
using ziptest::Entry;

// A zip64 extra block giving the uncompressed and compressed sizes.
std::string Zip64Sizes(uint64_t uncompressed, uint64_t compressed) {
  std::string data;
  ziptest::Put32(data, static_cast<uint32_t>(uncompressed));
  ziptest::Put32(data, static_cast<uint32_t>(uncompressed >> 32));
  ziptest::Put32(data, static_cast<uint32_t>(compressed));
  ziptest::Put32(data, static_cast<uint32_t>(compressed >> 32));
  return ziptest::ExtraBlock(0x0001, data);
}

class ZipHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.path().empty());
    root = temp.path();
    base = root + "/a/b/base";
    using testpaths::P;
    fs::create_directories(P(base));
    fs::create_directories(P(root + "/outside"));
    fs::create_directories(P(root + "/cwd"));
    ziptest::WriteBytes(root + "/outside/file.txt", "keep");
    ziptest::WriteBytes(root + "/outside/hard.txt", "keep hard");
    // What an attacker may have planted in the base folder beforehand.
#ifdef _WIN32
    // A junction for the folder (any user may make one), symbolic links for the files.
    const bool planted =
        wintest::MakeJunction(root + "/outside", base + "/planted-dir") &&
        wintest::MakeSymbolicLink(root + "/outside/file.txt", base + "/planted-file", false) &&
        wintest::MakeSymbolicLink("../../../outside/file.txt", base + "/planted-relative", false) &&
        wintest::IsReparsePoint(base + "/planted-file");
    if (!planted) GTEST_SKIP() << "no junction or symbolic link to plant (Wine 8 makes none)";
#else
    fs::create_directory_symlink(root + "/outside", base + "/planted-dir");
    fs::create_symlink(root + "/outside/file.txt", base + "/planted-file");
    fs::create_symlink("../../../outside/file.txt", base + "/planted-relative");
#endif
    fs::create_hard_link(P(root + "/outside/hard.txt"), P(base + "/planted-hard"));
    // Anything resolved against the current folder lands where the listing sees it.
    savedCwd = fs::current_path();
    fs::current_path(P(root + "/cwd"));
  }
  void TearDown() override {
    if (!savedCwd.empty()) fs::current_path(savedCwd);
  }

  std::set<std::string> Outside() const {
    std::set<std::string> out;
    for (const std::string& p : ziptest::ListTree(root)) {
      if (!p.starts_with("a/b/base/")) out.insert(p);
    }
    return out;
  }

  ziptest::TempFolder temp;
  std::string root;
  std::string base;
  fs::path savedCwd;
};

TEST_F(ZipHostileTest, NothingLandsOutsideTheBaseFolder) {
  const std::string tag = "mrvq-escape-" + std::to_string(::getpid());
  const std::string link = "../../../outside/file.txt";
  std::vector<Entry> corpus = {
      {.name = "../escape1.txt", .data = "1"},
      {.name = "..\\escape2.txt", .data = "2"},
      {.name = "../../../../../../../../" + tag, .data = "3"},
      {.name = "a/../../escape4.txt", .data = "4"},
      {.name = "..\\/..\\/escape5.txt", .data = "5"},
      {.name = root + "/abs.txt", .data = "6"},
      {.name = "\\" + root.substr(1) + "\\abs2.txt", .data = "7"},
      {.name = "C:\\cdrive.txt", .data = "8"},
      {.name = "C:..\\..\\cup.txt", .data = "9"},
      {.name = "/tmp/" + tag, .data = "10"},
      {.name = "..", .externalAttr = ziptest::UnixMode(040755)},
      {.name = "../", .externalAttr = ziptest::UnixMode(040755)},
      {.name = "../../../newdir/", .externalAttr = ziptest::UnixMode(040755)},
      {.name = "x/..", .data = "dotdot file"},
      // Link entries become plain files holding the link's text.
      {.name = "link", .data = link, .externalAttr = ziptest::UnixMode(0120777)},
      {.name = "link/through.txt", .data = "11"},
      {.name = "linkdir", .data = root + "/outside", .externalAttr = ziptest::UnixMode(0120777)},
      {.name = "linkdir/through.txt", .data = "12"},
      // Through and over what was planted.
      {.name = "planted-dir/evil.txt", .data = "13"},
      {.name = "planted-dir/", .externalAttr = ziptest::UnixMode(040755)},
      {.name = "planted-file", .data = "replaced"},
      {.name = "planted-relative", .data = "replaced too"},
      {.name = "planted-hard", .data = "replaced hard"},
      // Duplicates: the last file wins; a file and a folder of one name cannot both be.
      {.name = "dup.txt", .data = "first"},
      {.name = "dup.txt", .data = "second"},
      {.name = "dupdir/", .externalAttr = ziptest::UnixMode(040755)},
      {.name = "dupdir", .data = "file over folder"},
      {.name = "dupfile", .data = "folder over file"},
      {.name = "dupfile/", .externalAttr = ziptest::UnixMode(040755)},
      // Huge claims.
      {.name = "claims-4g.bin",
       .data = "tiny",
       .claimedCompressed = 0xFFFFFFF0,
       .claimedUncompressed = 0xFFFFFFF0},
      {.name = "claims-4g-deflated.bin",
       .data = std::string(1000, 'd'),
       .deflate = true,
       .claimedUncompressed = 0xFFFFFFFE},
      {.name = "claims-zip64.bin",
       .data = "tiny",
       .centralExtra = Zip64Sizes(1ull << 40, 4),
       .claimedUncompressed = 0xFFFFFFFF},
      // Names that cannot be file names.
      {.name = std::string("nul\0/../../../escape-nul.txt", 29), .data = "14"},
      {.name =
           [] {
             std::string n;
             while (n.size() < 300) n += "../";
             return n + "long.txt";
           }(),
       .data = "15"},
  };
  const std::string archive = root + "/archive.zip";
  ziptest::WriteBytes(archive, ziptest::MakeZip(corpus));
  const std::set<std::string> before = Outside();

  EXPECT_TRUE(ExtractZipToFolder(base, archive));

  // Targets the caller names are held to the base folder too.
  ZipReader* reader = ZipOpen(archive);
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(ZipSetBaseDir(reader, base), ZIP_OK);
  EXPECT_EQ(ZipUnzipItem(reader, 0, "../../../outside/by-caller.txt"), ZIP_OK);
  EXPECT_EQ(ZipUnzipItem(reader, 0, root + "/outside/by-caller2.txt"), ZIP_OK);
  EXPECT_EQ(ZipUnzipItem(reader, 0, "planted-dir/by-caller3.txt"), ZIP_NOFILE);
  EXPECT_EQ(ZipClose(reader), ZIP_OK);

  EXPECT_EQ(Outside(), before);
  EXPECT_EQ(ziptest::ReadBytes(root + "/outside/file.txt"), "keep");
  EXPECT_EQ(ziptest::ReadBytes(root + "/outside/hard.txt"), "keep hard");
  EXPECT_FALSE(fs::exists("/tmp/" + tag));
  EXPECT_FALSE(fs::exists("/" + tag));

  // Inside, every entry is a plain file or folder: no link was made, the planted folder link is
  // left alone and the planted file links are replaced.
  const std::set<std::string> inside = ziptest::ListTree(base);
  for (const std::string& p : inside) {
    if (p != "planted-dir@") {
      EXPECT_FALSE(p.ends_with("@")) << p;
    }
  }
  EXPECT_TRUE(inside.count("planted-dir@"));
  const struct {
    const char* path;
    std::string content;
  } files[] = {
      {"escape1.txt", "1"},
      {"escape2.txt", "2"},
      {tag.c_str(), "3"},
      {"escape4.txt", "4"},
      {"escape5.txt", "5"},
      {"cdrive.txt", "8"},
      {"cup.txt", "9"},
      {"link", link},
      {"linkdir", root + "/outside"},
      {"planted-file", "replaced"},
      {"planted-relative", "replaced too"},
      {"planted-hard", "replaced hard"},
      {"dup.txt", "second"},
      {"dupfile", "folder over file"},
      {"outside/by-caller.txt", "1"},
  };
  for (const auto& f : files)
    EXPECT_EQ(ziptest::ReadBytes(base + "/" + f.path), f.content) << f.path;
  EXPECT_EQ(ziptest::ReadBytes(base + root + "/abs.txt"), "6");
  EXPECT_EQ(ziptest::ReadBytes(base + root + "/abs2.txt"), "7");
  EXPECT_EQ(ziptest::ReadBytes(base + "/tmp/" + tag), "10");
  EXPECT_EQ(ziptest::ReadBytes(base + root + "/outside/by-caller2.txt"), "1");
  EXPECT_TRUE(inside.count("newdir/"));
  EXPECT_TRUE(inside.count("dupdir/"));
  EXPECT_FALSE(inside.count("link/through.txt"));
  EXPECT_TRUE(inside.count("claims-4g.bin"));
  for (const std::string& p : inside) {
    EXPECT_EQ(p.find("escape-nul"), std::string::npos) << p;
    EXPECT_EQ(p.find("long.txt"), std::string::npos) << p;
  }
}

}  // namespace
