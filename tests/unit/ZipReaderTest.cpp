// The zip reader: counting and reporting entries, writing them with their attributes and times,
// and the result codes of damaged and hostile entries.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "package/ZipItemRules.h"
#include "package/ZipReader.h"
#include "tests/unit/ZipTestArchive.h"

// Test entries name only the fields a case changes; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using platform::FileTimeFromUnix;
using ziptest::Entry;

// These tests build zip archives byte by byte in memory, hand them to the reader and compare its
// result codes, reported items and extracted files with what each archive should give. Most tests
// go through Open(), which keeps the archive in `bytes` and points extraction at a "base" folder
// inside a temporary one. The reader works on `bytes` in place, so the string must stay unchanged
// and alive while a reader is open on it, unless a test damages it on purpose. TearDown() closes
// whatever `reader` holds; tests that open several archives close their own local handles.
class ZipReaderTest : public ::testing::Test {
 protected:
  // An empty path means no temporary folder could be made, and base() would then be "/base" at the
  // root of the file system. A fatal failure here keeps the test body from running.
  void SetUp() override { ASSERT_FALSE(temp.path().empty()); }
  // Runs before the members are destroyed, so the reader is closed while `bytes` and the temporary
  // folder still exist. The pointer stays null in tests that use only local readers.
  void TearDown() override {
    if (reader != nullptr) {
      EXPECT_EQ(ZipClose(reader), ZIP_OK);
    }
  }

  // Opens `entries` as an archive in memory, extracting under base().
  void Open(const std::vector<Entry>& entries, std::optional<uint16_t> claimedCount = {}) {
    // Kept in the member, not a local: Bytes() returns a span that owns nothing.
    bytes = ziptest::MakeZip(entries, claimedCount);
    reader = ZipOpenMemory(ziptest::Bytes(bytes));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(ZipSetBaseDir(reader, base()), ZIP_OK);
  }
  // The fixture does not create this folder; extraction has to.
  std::string base() const { return temp / "base"; }
  std::string Out(const std::string& name) const { return base() + "/" + name; }
  // Index -1 asks about the archive as a whole, and the answer's `index` then holds the number of
  // entries.
  int Count() {
    ZipItem item;
    EXPECT_EQ(ZipGetItem(reader, -1, &item), ZIP_OK);
    return item.index;
  }
  ZipItem Item(int index) {
    ZipItem item;
    EXPECT_EQ(ZipGetItem(reader, index, &item), ZIP_OK);
    return item;
  }
  // Extracts under the name the reader itself reports. Only the result of the extraction is
  // returned; a failed lookup shows up in tests that call ZipGetItem directly.
  ZipResult Unzip(int index) {
    ZipItem item;
    ZipGetItem(reader, index, &item);
    return ZipUnzipItem(reader, index, item.name);
  }

  // DOS times carry no zone and are read as local time. With UTC in force the default entry time,
  // 2024-05-06 07:08:10, is Unix time 1714979290, the number the tests expect.
  ziptest::ScopedTimeZone tz{"UTC0"};
  ziptest::TempFolder temp;
  std::string bytes;
  ZipReader* reader = nullptr;
};

TEST_F(ZipReaderTest, ReportsCountAndItems) {
  Entry file{.name = "dir/readme.txt", .data = "hello, world", .deflate = true};
  Entry folder{.name = "dir/", .externalAttr = ziptest::UnixMode(040755)};
  // 0x23 is the DOS attribute bits 0x01 read-only, 0x02 hidden and 0x20 archive. The entry has to
  // be marked as made by DOS, since the others carry a Unix mode in the upper 16 bits of the same
  // field.
  Entry dosFile{.name = "C:\\tools\\app.ini",
                .data = "[a]",
                .madeBy = ziptest::kMadeByDos,
                .externalAttr = 0x23};
  Open({file, folder, dosFile});
  EXPECT_EQ(Count(), 3);

  const ZipItem a = Item(0);
  EXPECT_EQ(a.index, 0);
  EXPECT_EQ(a.name, "dir/readme.txt");
  EXPECT_EQ(a.attr, kZipAttrArchive);
  EXPECT_EQ(a.unc_size, 12u);
  // Compared with the helper's own output because the exact compressed size depends on zlib.
  EXPECT_EQ(a.comp_size, ziptest::Deflate("hello, world").size());
  EXPECT_EQ(a.mtime, FileTimeFromUnix(1714979290));
  EXPECT_EQ(Item(1).attr, kZipAttrArchive | kZipAttrFolder);
  const ZipItem c = Item(2);
  // The drive and its separator are dropped from the name, while the inner backslash is kept.
  EXPECT_EQ(c.name, "tools\\app.ini");
  EXPECT_EQ(c.attr, kZipAttrReadOnly | kZipAttrHidden | kZipAttrArchive);
  // Backwards from the last entry to the first and on again.
  EXPECT_EQ(Item(0).name, "dir/readme.txt");
  EXPECT_EQ(Item(1).name, "dir/");
}

TEST_F(ZipReaderTest, ArgumentsOutOfRange) {
  Open({{.name = "a.txt", .data = "a"}});
  ZipItem item;
  // A leftover name shows that a refused lookup clears the item and does not leave the old answer
  // in it.
  item.name = "stale";
  EXPECT_EQ(ZipGetItem(reader, -2, &item), ZIP_ARGS);
  EXPECT_EQ(item.name, "");
  // With one entry, 0 is the only valid index, so 1 is the first past the end.
  EXPECT_EQ(ZipGetItem(reader, 1, &item), ZIP_ARGS);
  EXPECT_EQ(ZipUnzipItem(reader, 1, "a.txt"), ZIP_ARGS);
  // -1 has a meaning for ZipGetItem only; there is no whole archive to extract through this call.
  EXPECT_EQ(ZipUnzipItem(reader, -1, "a.txt"), ZIP_ARGS);
  EXPECT_EQ(ZipGetItem(nullptr, 0, &item), ZIP_ARGS);
  EXPECT_EQ(ZipUnzipItem(nullptr, 0, "a.txt"), ZIP_ARGS);
  EXPECT_EQ(ZipSetBaseDir(nullptr, "/tmp"), ZIP_ARGS);
  EXPECT_EQ(ZipSetBaseDir(reader, ""), ZIP_ARGS);
  EXPECT_EQ(ZipClose(nullptr), ZIP_ARGS);
  // Neither setting the base folder nor a refused extraction creates it.
  EXPECT_FALSE(std::filesystem::exists(testpaths::P(base())));
}

TEST_F(ZipReaderTest, TheSameIndexAgainIsAnsweredWithoutReadingTheArchive) {
  Open({{.name = "first.txt", .data = "1"}, {.name = "second.txt", .data = "2"}});
  EXPECT_EQ(Item(0).name, "first.txt");
  // Damage the first local header: only a real read of the archive can notice.
  bytes[0] = 'X';
  EXPECT_EQ(Item(0).name, "first.txt");
  // Asking for another entry displaces the remembered one, so the next request for entry 0 must
  // read its damaged header. Without this step the last check would still get the remembered
  // answer.
  EXPECT_EQ(Item(1).name, "second.txt");
  ZipItem item;
  EXPECT_EQ(ZipGetItem(reader, 0, &item), ZIP_CORRUPT);
}

TEST_F(ZipReaderTest, WritesContentFoldersAttributesAndTimes) {
  const std::string big(100000, 'z');  // more than one copy buffer
  // Flags 7 sets the bits for modification, access and creation time, and the three times follow
  // in that order. The block is in the local header only, so the reader must take the times from
  // there and prefer them to the DOS time the entry also has.
  Open({
      {.name = "a/b/c.txt",
       .data = big,
       .deflate = true,
       .localExtra = ziptest::UtBlock(7, {1000000000, 1100000000, 1200000000})},
      {.name = "empty/", .externalAttr = ziptest::UnixMode(040700)},
      {.name = "readonly.txt", .data = "ro", .externalAttr = ziptest::UnixMode(0100444)},
      {.name = "dos.txt", .data = "dos"},
      {.name = "nothing.txt"},
  });
  // Count() runs before each step, so whole-archive queries are mixed in between the extractions.
  for (int i = 0; i < Count(); ++i) EXPECT_EQ(Unzip(i), ZIP_OK) << i;

  // Times first: reading a file may move its access time.
  testpaths::Stat st{};
  ASSERT_EQ(testpaths::StatOf(Out("a/b/c.txt"), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
  EXPECT_EQ(st.st_atime, 1100000000);  // the creation time has no place here
  EXPECT_NE(st.st_mode & 0200, 0u);
  EXPECT_EQ(ziptest::ReadBytes(Out("a/b/c.txt")), big);
  EXPECT_TRUE(std::filesystem::is_directory(testpaths::P(Out("empty"))));
  EXPECT_TRUE(std::filesystem::is_empty(testpaths::P(Out("empty"))));
  EXPECT_EQ(ziptest::ReadBytes(Out("nothing.txt")), "");
  ASSERT_EQ(testpaths::StatOf(Out("readonly.txt"), &st), 0);
  // Mode 0444 has no write bit for anyone, and the file must end up that way although its content
  // had to be written first.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(ziptest::ReadBytes(Out("readonly.txt")), "ro");
  ASSERT_EQ(testpaths::StatOf(Out("dos.txt"), &st), 0);
  // Without a timestamp block the DOS time serves as both modification and access time. DOS stores
  // seconds in steps of two, so the even 10 survives exactly.
  EXPECT_EQ(st.st_mtime, 1714979290);
  EXPECT_EQ(st.st_atime, 1714979290);

  // Extracting again replaces every file, the read-only one too.
  for (int i = 0; i < Count(); ++i) EXPECT_EQ(Unzip(i), ZIP_OK) << i;
  EXPECT_EQ(ziptest::ReadBytes(Out("readonly.txt")), "ro");
}

TEST_F(ZipReaderTest, AFolderRemovedBetweenEntriesIsMadeAgain) {
  // The reader keeps the folder of the last file open for the next one; a folder that went away
  // in between is made again, not written into after its removal.
  Open({{.name = "d/one.txt", .data = "1"}, {.name = "d/two.txt", .data = "2"}});
  ASSERT_EQ(Unzip(0), ZIP_OK);
#ifdef _WIN32
  // Windows removes no folder while the reader holds it open: the next entry goes into it.
  std::error_code error;
  // The error_code overload reports the refusal instead of throwing, which would end the test.
  std::filesystem::remove_all(testpaths::P(base()), error);
  EXPECT_TRUE(error);
#else
  // This removes the base folder as well as "d", so the whole chain has to be made again.
  std::filesystem::remove_all(testpaths::P(base()));
#endif
  EXPECT_EQ(Unzip(1), ZIP_OK);
  EXPECT_EQ(ziptest::ReadBytes(Out("d/two.txt")), "2");
}

TEST_F(ZipReaderTest, TargetNamesStayUnderTheBaseFolder) {
  Open({{.name = "x.txt", .data = "x"}, {.name = "d/", .externalAttr = ziptest::UnixMode(040755)}});
  // The index picks the content and the last argument picks the target, so one entry can be
  // extracted under several names.
  EXPECT_EQ(ZipUnzipItem(reader, 0, "renamed.txt"), ZIP_OK);
  EXPECT_EQ(ZipUnzipItem(reader, 0, temp / "absolute.txt"), ZIP_OK);
  // The ".." parts are dropped, so this lands in base()/up.txt.
  EXPECT_EQ(ZipUnzipItem(reader, 0, "../../up.txt"), ZIP_OK);
  EXPECT_EQ(ZipUnzipItem(reader, 1, ""), ZIP_OK);
  EXPECT_EQ(ZipUnzipItem(reader, 1, "/made/here"), ZIP_OK);
  EXPECT_EQ(ziptest::ReadBytes(Out("renamed.txt")), "x");
  // The name loses its root ("/", or a drive and its separator).
  const std::string absolute = temp.path().substr(temp.path().find_first_of("/\\") + 1);
  // For a temporary folder /tmp/x the target becomes base()/tmp/x/absolute.txt.
  EXPECT_EQ(ziptest::ReadBytes(Out(absolute + "/absolute.txt")), "x");
  EXPECT_EQ(ziptest::ReadBytes(Out("up.txt")), "x");
  EXPECT_TRUE(std::filesystem::is_directory(testpaths::P(Out("made/here"))));
  // ListTree gives paths relative to the temporary folder, so a bare "absolute.txt" would be a
  // file written outside the base; the copy inside it is listed under its longer path.
  EXPECT_EQ(ziptest::ListTree(temp.path()).count("absolute.txt"), 0u);
}

TEST_F(ZipReaderTest, TheDefaultBaseFolderIsTheCurrentFolder) {
  bytes = ziptest::MakeZip({{.name = "here.txt", .data = "h"}});
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(testpaths::P(temp.path()));
  // Opened by hand because Open() would set a base folder.
  reader = ZipOpenMemory(ziptest::Bytes(bytes));
  ASSERT_NE(reader, nullptr);
  // The result is kept so that the current folder, which belongs to the whole process, is restored
  // before it is checked.
  const ZipResult result = Unzip(0);
  std::filesystem::current_path(cwd);
  EXPECT_EQ(result, ZIP_OK);
  EXPECT_EQ(ziptest::ReadBytes(temp / "here.txt"), "h");
}

TEST_F(ZipReaderTest, DamagedEntriesGiveTheirResultCodes) {
  const std::string data = "some text that is long enough to be worth deflating, some text";
  const std::string deflated = ziptest::Deflate(data);
  // 200 + 1 + 58 = 259 bytes, one below the refused 260. The slash keeps each part within the 255
  // bytes common file systems allow for one name.
  const std::string longName = std::string(200, 'd') + "/" + std::string(58, 'f');  // 259 bytes
  // `get` and `unzip` are the codes expected from ZipGetItem and ZipUnzipItem. Damage in the
  // headers or the name fails both calls and leaves no file; damage in the data passes the lookup
  // and appears only during extraction, when the target file already exists. The name with a NUL
  // is built with an explicit length of 10, or the string would end after "e".
  const struct {
    const char* what;
    Entry entry;
    ZipResult get;
    ZipResult unzip;
    bool fileExists;
  } cases[] = {
      {"an encrypted entry", {.name = "e", .data = data, .flags = 1}, ZIP_OK, ZIP_PASSWORD, true},
      {"a damaged local header",
       {.name = "e", .data = data, .localSignature = 0x04034b51},
       ZIP_CORRUPT,
       ZIP_CORRUPT,
       false},
      {"a local name of another length",
       {.name = "e", .data = data, .localName = "ee"},
       ZIP_CORRUPT,
       ZIP_CORRUPT,
       false},
      {"an unknown method",
       {.name = "e", .data = data, .method = 12},
       ZIP_CORRUPT,
       ZIP_CORRUPT,
       false},
      {"a name of 260 bytes",
       {.name = std::string(260, 'n'), .data = data},
       ZIP_CORRUPT,
       ZIP_CORRUPT,
       false},
      {"a name with a NUL",
       {.name = std::string("e\0/../../x", 10), .data = data},
       ZIP_CORRUPT,
       ZIP_CORRUPT,
       false},
      {"a local extra field past the end",
       {.name = "e", .data = data, .localExtraLength = 60000},
       ZIP_READ,
       ZIP_READ,
       false},
      {"stored data shorter than claimed",
       {.name = "e",
        .data = data,
        .claimedCompressed = 0xFFFFFFF0,
        .claimedUncompressed = 0xFFFFFFF0},
       ZIP_OK,
       ZIP_INFLATE,
       true},
      {"a deflate stream cut short",
       {.name = "e", .data = data, .deflate = true, .payload = deflated.substr(0, 10)},
       ZIP_OK,
       ZIP_INFLATE,
       true},
      {"a deflate stream ending before the claimed size",
       {.name = "e", .data = data, .deflate = true, .claimedUncompressed = 0xFFFFFFF0},
       ZIP_OK,
       ZIP_INFLATE,
       true},
      {"deflate garbage",
       {.name = "e", .data = data, .deflate = true, .payload = "\xFF\xFF\xFF"},
       ZIP_OK,
       ZIP_INFLATE,
       true},
      {"a wrong checksum",
       {.name = "e", .data = data, .deflate = true, .claimedCrc = 1},
       ZIP_OK,
       ZIP_INFLATE,
       true},
      {"a name of 259 bytes", {.name = longName, .data = data}, ZIP_OK, ZIP_OK, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that a file found below was made by this case.
    std::filesystem::remove_all(testpaths::P(base()));
    bytes = ziptest::MakeZip({c.entry});
    ZipReader* r = ZipOpenMemory(ziptest::Bytes(bytes));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(ZipSetBaseDir(r, base()), ZIP_OK);
    ZipItem item;
    EXPECT_EQ(ZipGetItem(r, 0, &item), c.get);
    EXPECT_EQ(ZipUnzipItem(r, 0, item.name), c.unzip);
    // The existence check comes first because ListTree throws on a missing folder.
    const bool anyFile =
        std::filesystem::exists(testpaths::P(base())) && !ziptest::ListTree(base()).empty();
    EXPECT_EQ(anyFile, c.fileExists);
    // Must be closed before the next round replaces `bytes`.
    EXPECT_EQ(ZipClose(r), ZIP_OK);
  }
  // The encrypted entry's file exists, with nothing written to it.
  bytes = ziptest::MakeZip({{.name = "secret.txt", .data = data, .flags = 1}});
  reader = ZipOpenMemory(ziptest::Bytes(bytes));
  ASSERT_EQ(ZipSetBaseDir(reader, base()), ZIP_OK);
  EXPECT_EQ(Unzip(0), ZIP_PASSWORD);
  EXPECT_EQ(ziptest::ReadBytes(Out("secret.txt")), "");
}

TEST_F(ZipReaderTest, FilesThatCannotBeMadeOrWritten) {
  Open({{.name = "taken", .data = "t"}, {.name = "big.bin", .data = std::string(65536, 'b')}});
  std::filesystem::create_directories(testpaths::P(Out("taken")));
  // A folder already stands where the file should go; it must be reported and left in place.
  EXPECT_EQ(Unzip(0), ZIP_NOFILE);
  EXPECT_TRUE(std::filesystem::is_directory(testpaths::P(Out("taken"))));

#ifdef _WIN32
  GTEST_SKIP() << "Windows has no per-process file size limit to make a write fail part way";
#else
  // A file-size limit makes the writes fail part way.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error the reader
  // can report.
  const sighandler_t oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = old;
  // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard limit
  // again.
  limited.rlim_cur = 20000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The limit covers the whole process, test output included, so it is in force for this one call
  // and lifted before the result is checked.
  const ZipResult result = Unzip(1);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, ZIP_WRITE);
  // What was written stays.
  EXPECT_EQ(std::filesystem::file_size(testpaths::P(Out("big.bin"))), 20000u);
#endif
}

TEST_F(ZipReaderTest, ArchivesThatCannotBeOpened) {
  // The end record is 22 bytes, so cutting 10 off leaves its signature but not its full length.
  const std::string good = ziptest::MakeZip({{.name = "a.txt", .data = "a"}});
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a zip", std::string(4096, 'x')},
      {"cut before its end record", good.substr(0, good.size() - 10)},
      {"only the end record's signature", std::string("PK\x05\x06", 4)},
  };
  for (const auto& c : cases) {
    // The same bytes are tried from memory and from a file, as both ways of opening must refuse
    // them.
    EXPECT_EQ(ZipOpenMemory(ziptest::Bytes(c.bytes)), nullptr) << c.what;
    ziptest::WriteBytes(temp / "archive.zip", c.bytes);
    EXPECT_EQ(ZipOpen(temp / "archive.zip"), nullptr) << c.what;
  }
  EXPECT_EQ(ZipOpen(temp / "missing.zip"), nullptr);
  EXPECT_EQ(ZipOpen(temp.path()), nullptr);
#ifndef _WIN32
  // (Windows has no FIFO in a folder; its named pipes live apart.)
  ASSERT_EQ(::mkfifo((temp / "pipe.zip").c_str(), 0600), 0);
  EXPECT_EQ(ZipOpen(temp / "pipe.zip"), nullptr);  // and does not wait for a writer
#endif
  ziptest::WriteBytes(temp / "good.zip", good);
  // The counterpart to the refusals: an intact archive opens by path.
  ZipReader* r = ZipOpen(temp / "good.zip");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ZipClose(r), ZIP_OK);
}

TEST_F(ZipReaderTest, TheEntryCountIsBoundedByTheArchive) {
  // An end record claiming 65535 entries where three are.
  Open({{.name = "a", .data = "a"}, {.name = "b", .data = "b"}, {.name = "c", .data = "c"}},
       0xFFFF);
  const int count = Count();
  // The archive has 259 bytes: three local entries of 32, three central records of 47 and the end
  // record of 22. The bound is loose, so it checks that the claim is limited by the archive's size
  // without fixing an exact count.
  EXPECT_LT(count, 20);
  EXPECT_GE(count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Unzip(i), ZIP_OK);
  ZipItem item;
  // These indexes are within the reported count but have no record behind them, so they are
  // corrupt rather than out of range. The loop does nothing if the count is exactly 3.
  for (int i = 3; i < count; ++i) EXPECT_EQ(ZipGetItem(reader, i, &item), ZIP_CORRUPT) << i;
  EXPECT_EQ(ZipGetItem(reader, count, &item), ZIP_ARGS);
  // The failed lookups must not keep the reader from going back to a good entry.
  EXPECT_EQ(Item(1).name, "b");
}

TEST_F(ZipReaderTest, AllOf65535Entries) {
  // 65535 is the most a 16-bit count can hold; one more would wrap to 0 in MakeZip.
  std::vector<Entry> entries(65535);
  for (size_t i = 0; i < entries.size(); ++i) entries[i].name = std::to_string(i);
  Open(entries);
  EXPECT_EQ(Count(), 65535);
  EXPECT_EQ(Item(65534).name, "65534");
  ZipItem item;
  EXPECT_EQ(ZipGetItem(reader, 65535, &item), ZIP_ARGS);
  EXPECT_EQ(Unzip(65534), ZIP_OK);
  EXPECT_TRUE(std::filesystem::exists(testpaths::P(Out("65534"))));
}

}  // namespace
