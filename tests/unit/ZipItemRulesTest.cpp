// The rules that turn a zip entry's record into an item: name text, cleaned name, attributes and
// times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/ZipItemRules.h"
#include "tests/unit/ZipTestArchive.h"

namespace {

using platform::FileTimeFromUnix;
using ziptest::DosDateTime;

TEST(ZipItemRulesTest, CleanZipNameDropsDrivesLeadingSeparatorsAndWaysUp) {
  const struct {
    const char* raw;
    const char* clean;
  } cases[] = {
      {"a/b/c.txt", "a/b/c.txt"},
      {"dir\\file.txt", "dir\\file.txt"},
      {"C:\\dir\\x.txt", "dir\\x.txt"},
      {"C:/x", "x"},
      {"C:x", "x"},
      {"\\\\server\\share\\x", "server\\share\\x"},
      {"/abs/x", "abs/x"},
      {"a\\..\\b", "b"},
      {"a\\../b", "b"},
      {"a/../b", "b"},
      {"a/..\\b", "b"},
      {"a/../b/../c", "c"},
      // The ways up without a separator on one side.
      {"../x", "x"},
      {"..\\x", "x"},
      {"../../x", "x"},
      {"a/../../x", "x"},
      {"..", ""},
      {"a/..", ""},
      {"a\\b\\..", ""},
      {"../", ""},
      {"C:../x", "x"},
      {"../C:/x", "x"},
      {"./../x", "x"},
      // Names that only look like a way up.
      {"...", "..."},
      {"a/.../b", "a/.../b"},
      {"..x/y..", "..x/y.."},
      {"./x", "./x"},
      // The second character, not the second byte, is the drive's colon.
      {"\xC3\xA9:x", "x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanZipName(c.raw), c.clean) << c.raw;
}

// Every name made of these pieces, up to six of them, cleans to a relative name without a way
// up: nothing can climb out of the folder it is extracted to.
TEST(ZipItemRulesTest, NoCleanedNameClimbsOut) {
  const std::vector<std::string> pieces = {"..", ".", "a", "/", "\\", "C:", ":"};
  std::vector<std::string> names = {""};
  size_t checked = 0;
  for (int length = 0; length < 6; ++length) {
    std::vector<std::string> longer;
    for (const std::string& n : names) {
      for (const std::string& p : pieces) longer.push_back(n + p);
    }
    names = std::move(longer);
    for (const std::string& raw : names) {
      const std::string clean = CleanZipName(raw);
      ++checked;
      ASSERT_FALSE(!clean.empty() && (clean[0] == '/' || clean[0] == '\\')) << raw;
      ASSERT_FALSE(clean.size() >= 2 && clean[1] == ':') << raw;
      size_t start = 0;
      for (size_t i = 0; i <= clean.size(); ++i) {
        if (i == clean.size() || clean[i] == '/' || clean[i] == '\\') {
          ASSERT_NE(clean.substr(start, i - start), "..") << raw << " -> " << clean;
          start = i + 1;
        }
      }
    }
  }
  EXPECT_GT(checked, 100000u);
}

TEST(ZipItemRulesTest, DecodeZipNameKeepsUtf8AndRefusesNamesThatCannotBeFileNames) {
  EXPECT_EQ(DecodeZipName("dir/\xE6\x96\x87\xE4\xBB\xB6.txt"), "dir/\xE6\x96\x87\xE4\xBB\xB6.txt");
  // Malformed bytes (a stray continuation, an overlong "/", a surrogate) become U+FFFD each.
  EXPECT_EQ(DecodeZipName("a\x80z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(DecodeZipName("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(DecodeZipName("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(DecodeZipName(std::string(259, 'n')), std::string(259, 'n'));
  EXPECT_EQ(DecodeZipName(std::string(260, 'n')), std::nullopt);
  EXPECT_EQ(DecodeZipName(std::string("evil\0/../../x", 13)), std::nullopt);
}

TEST(ZipItemRulesTest, AttributesFollowTheHostSystem) {
  const struct {
    uint32_t madeBy;
    uint32_t external;
    uint32_t attr;
  } cases[] = {
      {0x0014, 0x21, kZipAttrReadOnly | kZipAttrArchive},                // MS-DOS
      {0x0B14, 0x16, kZipAttrHidden | kZipAttrSystem | kZipAttrFolder},  // NTFS
      {0x0E14, 0xFF, 0x37},                                   // VFAT, bits 3, 6, 7 dropped
      {0x0714, 0x01, kZipAttrReadOnly},                       // Macintosh
      {0x0314, ziptest::UnixMode(0100644), kZipAttrArchive},  // Unix file
      {0x0314, ziptest::UnixMode(0100444), kZipAttrArchive | kZipAttrReadOnly},
      {0x0314, ziptest::UnixMode(040755), kZipAttrArchive | kZipAttrFolder},
      {0x0314, ziptest::UnixMode(0120777), kZipAttrArchive},  // a link is a plain file
      {0x0314, 0, kZipAttrArchive | kZipAttrReadOnly},
      // Any other host is read as Unix: its DOS folder bit means nothing.
      {0x0614, 0x10, kZipAttrArchive | kZipAttrReadOnly},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZipEntryAttributes(c.madeBy, c.external), c.attr)
        << std::hex << c.madeBy << " " << c.external;
  }
}

TEST(ZipItemRulesTest, DosTimeIsLocalTimeOfItsDate) {
  const uint32_t dos = DosDateTime(2024, 5, 6, 7, 8, 10);
  {
    ziptest::ScopedTimeZone tz("UTC0");
    const ZipEntryTimes t = ZipEntryTimesFrom(dos, {});
    EXPECT_EQ(t.mtime, FileTimeFromUnix(1714979290));
    EXPECT_EQ(t.atime, t.mtime);
    EXPECT_EQ(t.ctime, t.mtime);
  }
  {
    ziptest::ScopedTimeZone tz("CST-8");
    if (!tz.Applied()) GTEST_SKIP() << "a process cannot change the Windows time zone";
    EXPECT_EQ(ZipEntryTimesFrom(dos, {}).mtime, FileTimeFromUnix(1714979290 - 8 * 3600));
  }
  {
    // Summer and winter dates of one zone differ by its daylight saving.
    ziptest::ScopedTimeZone tz("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(ZipEntryTimesFrom(DosDateTime(2024, 7, 1, 8, 0, 0), {}).mtime,
              FileTimeFromUnix(1719835200));
    EXPECT_EQ(ZipEntryTimesFrom(DosDateTime(2024, 1, 15, 7, 0, 0), {}).mtime,
              FileTimeFromUnix(1705320000));
  }
}

TEST(ZipItemRulesTest, ExtendedTimestampOverridesTheDosTime) {
  ziptest::ScopedTimeZone tz("UTC0");
  const uint32_t dos = DosDateTime(2024, 5, 6, 7, 8, 10);
  const platform::FileTime dosTime = FileTimeFromUnix(1714979290);
  auto times = [&](const std::string& extra) {
    return ZipEntryTimesFrom(dos, ziptest::Bytes(extra));
  };
  const struct {
    const char* what;
    std::string extra;
    platform::FileTime mtime, atime, ctime;
  } cases[] = {
      {"modification and access", ziptest::UtBlock(3, {1000, 2000}), FileTimeFromUnix(1000),
       FileTimeFromUnix(2000), dosTime},
      {"all three", ziptest::UtBlock(7, {1000, 2000, 3000}), FileTimeFromUnix(1000),
       FileTimeFromUnix(2000), FileTimeFromUnix(3000)},
      {"access only", ziptest::UtBlock(2, {2000}), dosTime, FileTimeFromUnix(2000), dosTime},
      {"before 1970", ziptest::UtBlock(1, {-315619200}), FileTimeFromUnix(-315619200), dosTime,
       dosTime},
      {"after a block longer than 255 bytes",
       ziptest::ExtraBlock(0x7875, std::string(300, 'x')) + ziptest::UtBlock(1, {1000}),
       FileTimeFromUnix(1000), dosTime, dosTime},
      {"only the first UT block counts", ziptest::UtBlock(1, {1000}) + ziptest::UtBlock(1, {5}),
       FileTimeFromUnix(1000), dosTime, dosTime},
      // The central directory's short form: flags for three times, one present.
      {"flags promising more than the block holds", ziptest::UtBlock(7, {1000}),
       FileTimeFromUnix(1000), dosTime, dosTime},
      {"a block claiming more than the field holds",
       ziptest::UtBlock(3, {1000, 2000}).substr(0, 2) + std::string("\xFF\x00", 2) +
           ziptest::UtBlock(3, {1000, 2000}).substr(4, 5),
       FileTimeFromUnix(1000), dosTime, dosTime},
      {"a block cut before its times", ziptest::UtBlock(1, {1000}).substr(0, 7), dosTime, dosTime,
       dosTime},
      {"a field of four bytes", std::string("UT\x01\x00", 4), dosTime, dosTime, dosTime},
      {"a damaged block before", std::string("ab\xFF\xFF", 4) + ziptest::UtBlock(1, {1000}),
       dosTime, dosTime, dosTime},
  };
  for (const auto& c : cases) {
    const ZipEntryTimes t = times(c.extra);
    EXPECT_EQ(t.mtime, c.mtime) << c.what;
    EXPECT_EQ(t.atime, c.atime) << c.what;
    EXPECT_EQ(t.ctime, c.ctime) << c.what;
  }
}

}  // namespace
