#include "platform/IniStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#ifdef _WIN32
#include "tests/support/win32/WinTestSupport.h"
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/FileReplace.h"
#include "platform/UserStore.h"
#include "tests/unit/TestPaths.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using namespace std::string_literals;  // "..."s keeps NUL bytes inside case texts
using testpaths::P;
using testpaths::U8;

// Permission bits as the tests set and read them (on Windows only the write bits mean
// anything: none of them is the read-only attribute).
void SetMode(const std::string& path, unsigned mode) {
  fs::permissions(P(path), static_cast<fs::perms>(mode), fs::perm_options::replace);
}
unsigned ModeOf(const std::string& path) {
  return static_cast<unsigned>(fs::status(P(path)).permissions()) & 07777;
}

// A symbolic link, and whether `path` is one. Windows wants a privilege or developer mode for
// one; where it is refused the test that needs it says so.
bool MakeLink(const std::string& target, const std::string& link) {
#ifdef _WIN32
  // Wine 8 makes a Unix link that Windows calls do not see as a reparse point.
  return wintest::MakeSymbolicLink(target, link, false) && wintest::IsReparsePoint(link);
#else
  std::error_code error;
  fs::create_symlink(target, link, error);
  return !error;
#endif
}
bool IsLink(const std::string& path) {
#ifdef _WIN32
  return wintest::IsReparsePoint(path);
#else
  return fs::is_symlink(path);
#endif
}

// Every test gets a fresh folder of its own, removed afterwards even when the test made parts of
// it unreadable.
class IniStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = testpaths::MakeTempFolder("ini-store-");
    ASSERT_FALSE(folder.empty());
    folder_ = P(folder);
  }
  void TearDown() override {
    std::error_code error;
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, error);
    for (const auto& entry : fs::recursive_directory_iterator(folder_, error)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(folder_, error);
  }

  std::string Path(const std::string& name = "settings.ini") const {
    return U8(folder_) + "/" + name;
  }
  fs::path FsPath(const std::string& name = "settings.ini") const { return P(Path(name)); }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream out(P(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(P(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Names in the folder, so a test can tell that no temporary file was left behind.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.insert(U8(entry.path().filename()));
    }
    return names;
  }

  fs::path folder_;
};

struct ReadCase {
  const char* what;
  std::string file;
  const char* section;
  const char* key;
  std::string expected;  // "<fallback>" when the read must give the fallback
};

TEST_F(IniStoreTest, ReadsFollowTheProfileRules) {
  const ReadCase cases[] = {
      {"names ignore case", "[Main]\nVolume=7\n", "mAIN", "VOLUME", "7"},
      {"first section wins", "[a]\nk=1\n[A]\nk=2\n", "a", "k", "1"},
      {"later duplicate section is not searched", "[a]\nx=1\n[b]\n[a]\nk=2\n", "a", "k",
       "<fallback>"},
      {"first key wins", "[a]\nK=1\nk=2\n", "a", "k", "1"},
      {"blanks trimmed", " \t[ \tmain\t ] \nk=v\n  \t key \t=\t  some value \t \n", "main", "key",
       "some value"},
      {"lookup names trimmed", "[main]\nkey=v\n", " main\t", "\tkey ", "v"},
      {"value keeps later '='", "[a]\nk = x=y\n", "a", "k", "x=y"},
      {"empty value is a value", "[a]\nk=\n", "a", "k", ""},
      {"double quotes removed", "[a]\nk=\" padded \"\n", "a", "k", " padded "},
      {"single quotes removed", "[a]\nk='x'\n", "a", "k", "x"},
      {"only one pair removed", "[a]\nk=\"\"x\"\"\n", "a", "k", "\"x\""},
      {"mismatched quotes kept", "[a]\nk=\"x'\n", "a", "k", "\"x'"},
      {"lone quote kept", "[a]\nk=\"\n", "a", "k", "\""},
      {"BOM skipped", "\xEF\xBB\xBF[a]\nk=v\n", "a", "k", "v"},
      {"CRLF", "[a]\r\nk=v\r\nz=w\r\n", "a", "z", "w"},
      {"lone CR ends lines", "[a]\rk=v\rz=w", "a", "z", "w"},
      {"CR at end of file", "[a]\nk=v\r", "a", "k", "v"},
      {"comment is not a key", "[a]\n;k=1\n  ; k=2\nk=3\n", "a", "k", "3"},
      {"line without '=' is not a key", "[a]\nk\nk=1\n", "a", "k", "1"},
      {"key before any section never found", "k=1\n[a]\n", "", "k", "<fallback>"},
      {"missing section", "[a]\nk=1\n", "b", "k", "<fallback>"},
      {"missing key", "[a]\nk=1\n[b]\nj=2\n", "a", "j", "<fallback>"},
      {"header without ']' still a header", "[a\nk=v\n", "a", "k", "v"},
      {"text after ']' ignored", "[a] trailing\nk=v\n", "a", "k", "v"},
      {"empty section name", "[]\nk=v\n", "", "k", "v"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    Put(Path(), c.file);
    EXPECT_EQ(ReadProfileString(Path(), c.section, c.key, "<fallback>"), c.expected);
  }
  EXPECT_EQ(ReadProfileString(Path("missing.ini"), "a", "k", "<fallback>"), "<fallback>");
}

TEST_F(IniStoreTest, LongValuesAreCutAtCharacterBoundaries) {
  const std::string a258(258, 'a');
  std::string cyrillic;
  for (int i = 0; i < 300; ++i) cyrillic += "\xD0\xB6";
  struct Case {
    const char* what;
    std::string value;
    std::string expected;
  } const cases[] = {
      {"exactly 259 kept", std::string(259, 'x'), std::string(259, 'x')},
      {"ASCII cut", std::string(300, 'x'), std::string(259, 'x')},
      {"two-byte char is the 259th", a258 + "\xC3\xA9zz", a258 + "\xC3\xA9"},
      {"three-byte char is the 259th", a258 + "\xE2\x82\xAC\xE2\x82\xAC", a258 + "\xE2\x82\xAC"},
      {"four-byte char is the 260th", a258 + "b\xF0\x9F\x98\x80", a258 + "b"},
      {"two-byte text", cyrillic, cyrillic.substr(0, 259 * 2)},
      {"quotes removed before cutting", "\"" + std::string(259, 'q') + "\"", std::string(259, 'q')},
      {"stray continuation bytes count one each", std::string(300, '\x80'),
       std::string(259, '\x80')},
      {"a lead byte takes at most its own sequence", "a" + std::string(1000, '\x80'),
       "a" + std::string(258, '\x80')},
      {"truncated sequence at the end", a258 + "b\xE2\x82", a258 + "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(Path(), "[a]\nk=" + c.value + "\n");
    EXPECT_EQ(ReadProfileString(Path(), "a", "k", "<fallback>"), c.expected);
  }
}

TEST_F(IniStoreTest, IntegersReadLikeTheClassicParser) {
  struct Case {
    std::string value;
    int expected;
  } const cases[] = {
      {"12abc", 12},
      {"  -5", -5},
      {"+7", 7},
      {"abc", 0},
      {"", 99},  // empty value: the fallback
      {"''", 99},
      {"-", 0},
      {"+-3", 0},
      {"0x10", 0},
      {"\"42\"", 42},
      {"' \t-8'", -8},
      {"4294967297", 1},
      {"4294967295", -1},
      {"2147483648", INT_MIN},
      {"-2147483648", INT_MIN},
      {"99999999999999999999", 1661992959},  // wraps every step, never undefined
      {std::string(28, '0') + "1", 1},       // the 1 is the 29th character
      {std::string(29, '0') + "1", 0},       // the 1 is the 30th: cut off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Put(Path(), "[a]\nn=" + c.value + "\n");
    EXPECT_EQ(ReadProfileInt(Path(), "a", "n", 99), c.expected);
  }
  EXPECT_EQ(ReadProfileInt(Path(), "a", "missing", 99), 99);
  EXPECT_EQ(ReadProfileInt(Path("missing.ini"), "a", "n", -3), -3);
}

struct WriteCase {
  const char* what;
  std::optional<std::string> before;  // nullopt: no file yet
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

TEST_F(IniStoreTest, WritesChangeOnlyWhatTheyMust) {
  const WriteCase cases[] = {
      {"replace in place", "; top\n[Main]\n  Volume = 3  \nz=1\n", "main", "VOLUME", "10",
       "; top\n[Main]\n  Volume = 10  \nz=1\n"},
      {"replace first key of first section", "[a]\nk=1\nk=2\n[a]\nk=3\n", "a", "k", "9",
       "[a]\nk=9\nk=2\n[a]\nk=3\n"},
      {"replace empty value", "[a]\nk =  \nz=1", "a", "k", "v", "[a]\nk =  v\nz=1"},
      {"replace quoted value", "[a]\nk=\"old\"\n", "a", "k", "new", "[a]\nk=new\n"},
      {"append after last key, before blank line", "[a]\nx=1\n;note\n\n[b]\ny=2\n", "a", "k", "v",
       "[a]\nx=1\nk=v\n;note\n\n[b]\ny=2\n"},
      {"append to section without keys", "[a]\n[b]\n", "a", "k", "v", "[a]\nk=v\n[b]\n"},
      {"append after unterminated last line", "[a]\nx=1", "a", "k", "v", "[a]\nx=1\nk=v\n"},
      {"append after unterminated header", "[a]", "a", "k", "v", "[a]\nk=v\n"},
      {"new section", "[a]\nx=1\n", "b", "k", "v", "[a]\nx=1\n\n[b]\nk=v\n"},
      {"new section after blank line", "[a]\nx=1\n\n", "b", "k", "v", "[a]\nx=1\n\n[b]\nk=v\n"},
      {"new section after unterminated line", "[a]\nx=1", "b", "k", "v", "[a]\nx=1\n\n[b]\nk=v\n"},
      {"keys outside sections do not count", "k=1\n", "s", "k", "2", "k=1\n\n[s]\nk=2\n"},
      {"new file", std::nullopt, "s", "k", "v", "[s]\nk=v\n"},
      {"empty file", "", "s", "k", "v", "[s]\nk=v\n"},
      {"names trimmed", "[a]\nk=1\n", " a\t", "\tk ", "2", "[a]\nk=2\n"},
      {"CRLF kept for new key", "[a]\r\nx=1\r\n", "a", "k", "v", "[a]\r\nx=1\r\nk=v\r\n"},
      {"CRLF kept for new section", "[a]\r\nx=1", "b", "k", "v",
       "[a]\r\nx=1\r\n\r\n[b]\r\nk=v\r\n"},
      {"BOM kept", "\xEF\xBB\xBF[a]\nk=1\n", "a", "k", "2", "\xEF\xBB\xBF[a]\nk=2\n"},
      {"BOM-only file", "\xEF\xBB\xBF", "s", "k", "v", "\xEF\xBB\xBF[s]\nk=v\n"},
      {"other bytes kept", "\xFF\xFF junk\0\n[a]\nk=1\n\x80\x81=\0\n"s, "a", "k", "2",
       "\xFF\xFF junk\0\n[a]\nk=2\n\x80\x81=\0\n"s},
      {"UTF-8 value", "[a]\nk=1\n", "a", "k", "\xD0\xB6\xE2\x82\xAC",
       "[a]\nk=\xD0\xB6\xE2\x82\xAC\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove(FsPath(), ignored);
    if (c.before) Put(Path(), *c.before);
    ASSERT_TRUE(WriteProfileString(Path(), c.section, c.key, c.value));
    EXPECT_EQ(Get(Path()), c.after);
    EXPECT_EQ(ReadProfileString(Path(), c.section, c.key, "<fallback>"), c.value);
    EXPECT_EQ(Names(), std::set<std::string>{"settings.ini"});
  }
}

TEST_F(IniStoreTest, RefusedWritesLeaveTheFileAlone) {
  struct Case {
    const char* what;
    std::string section;
    std::string key;
    std::string value;
  } const cases[] = {
      {"LF in value", "a", "k", "1\n[b]"},
      {"CR in value", "a", "k", "1\r2"},
      {"NUL in value", "a", "k", "1\0002"s},
      {"LF in section", "a\nb", "k", "v"},
      {"CR in section", "a\r", "k", "v"},
      {"NUL in section", "a\0"s, "k", "v"},
      {"']' in section", "a]b", "k", "v"},
      {"LF in key", "a", "k\nj", "v"},
      {"CR in key", "a", "\rk", "v"},
      {"NUL in key", "a", "k\0"s, "v"},
      {"'=' in key", "a", "k=j", "v"},
      {"empty key", "a", "", "v"},
      {"blank key", "a", " \t ", "v"},
      {"key starting with '['", "a", " [k", "v"},
      {"key starting with ';'", "a", ";k", "v"},
  };
  const std::string original = "[a]\r\nk=1\r\n";
  Put(Path(), original);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(WriteProfileString(Path(), c.section, c.key, c.value));
    EXPECT_FALSE(WriteProfileString(Path("new.ini"), c.section, c.key, c.value));
    EXPECT_EQ(Get(Path()), original);
    EXPECT_EQ(Names(), std::set<std::string>{"settings.ini"});
  }
}

TEST_F(IniStoreTest, FailedWritesLeaveTheFileAsItWas) {
  // No parent folder: the temporary file cannot be made.
  EXPECT_FALSE(WriteProfileString(Path("no/such/folder.ini"), "a", "k", "v"));
  // A folder where the file should be: it cannot be read, nor replaced by a file.
  fs::create_directory(FsPath("folder.ini"));
  EXPECT_FALSE(WriteProfileString(Path("folder.ini"), "a", "k", "v"));
  EXPECT_TRUE(fs::is_directory(FsPath("folder.ini")));
  EXPECT_TRUE(fs::is_empty(FsPath("folder.ini")));
  // A link to nowhere is not silently turned into a file.
  if (!MakeLink(Path("nowhere.ini"), Path("dangling.ini"))) {
    GTEST_SKIP() << "this system makes no symbolic link for this user";
  }
  EXPECT_FALSE(WriteProfileString(Path("dangling.ini"), "a", "k", "v"));
  EXPECT_TRUE(IsLink(Path("dangling.ini")));
  EXPECT_EQ(Names(), (std::set<std::string>{"dangling.ini", "folder.ini"}));
}

// A disk that fills up half way through the temporary file, staged with a file size limit so
// that it works as root too: the temporary file goes and the original stays.
TEST_F(IniStoreTest, FullDiskLeavesTheFileAsItWas) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no per-process file size limit to stage a full disk with";
#else
  const std::string original = "[a]\nk=1\n" + std::string(500, ';') + "\n";
  Put(Path(), original);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto saved_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool written = WriteProfileString(Path(), "a", "k", std::string(2000, 'v'));
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, saved_handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(Get(Path()), original);
  EXPECT_EQ(Names(), std::set<std::string>{"settings.ini"});
#endif
}

// Permission failures; root reads and writes through any permission bits, so they cannot be
// staged there.
TEST_F(IniStoreTest, FailedWritesWithoutPermission) {
#ifdef _WIN32
  GTEST_SKIP() << "an unreadable file and a read-only folder are POSIX permission bits; Windows "
                  "has access control lists for them, which Wine does not enforce";
#else
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  const std::string original = "[a]\nk=1\n";
  Put(Path(), original);

  // An unreadable file would lose its content if rewritten from nothing.
  SetMode(Path(), 0);
  EXPECT_FALSE(WriteProfileString(Path(), "a", "k", "2"));
  EXPECT_EQ(ReadProfileString(Path(), "a", "k", "<fallback>"), "<fallback>");
  SetMode(Path(), 0644);
  EXPECT_EQ(Get(Path()), original);

  // A read-only folder takes no temporary file.
  SetMode(U8(folder_), 0555);
  EXPECT_FALSE(WriteProfileString(Path(), "a", "k", "2"));
  SetMode(U8(folder_), 0755);
  EXPECT_EQ(Get(Path()), original);
  EXPECT_EQ(Names(), std::set<std::string>{"settings.ini"});
#endif
}

// A settings file the player made read-only is not replaced behind their back: the write answers
// false and the file keeps its content and its mode. Staged with the permission bits alone, so it
// holds for root as well.
TEST_F(IniStoreTest, ReadOnlyFileIsNotReplaced) {
  const std::string original = "[mrvq]\nCloseType=1\n";
  Put(Path(), original);
  SetMode(Path(), 0444);
  EXPECT_FALSE(WriteProfileString(Path(), "mrvq", "CloseType", "2"));
  EXPECT_FALSE(WriteProfileString(Path(), "mrvq", "AutoStart", "1"));
  EXPECT_EQ(Get(Path()), original);
  EXPECT_EQ(ModeOf(Path()), 0444u);
  EXPECT_EQ(Names(), std::set<std::string>{"settings.ini"});
  // Made writable again, it takes writes as before.
  SetMode(Path(), 0644);
  EXPECT_TRUE(WriteProfileString(Path(), "mrvq", "CloseType", "2"));
  EXPECT_EQ(ReadProfileInt(Path(), "mrvq", "CloseType", -1), 2);
}

TEST_F(IniStoreTest, WritesKeepPermissionsAndLinks) {
  Put(Path(), "[a]\nk=1\n");
#ifdef _WIN32
  // Windows keeps no permission bits but the read-only attribute, which a write never meets
  // (it refuses read-only files): the new file is writable as the old one was.
  ASSERT_TRUE(WriteProfileString(Path(), "a", "k", "2"));
  EXPECT_EQ(ModeOf(Path()) & 0200, 0200u);
  ASSERT_TRUE(WriteProfileString(Path("new.ini"), "a", "k", "1"));
#else
  SetMode(Path(), 0640);
  ASSERT_TRUE(WriteProfileString(Path(), "a", "k", "2"));
  EXPECT_EQ(ModeOf(Path()), 0640u);

  ASSERT_TRUE(WriteProfileString(Path("new.ini"), "a", "k", "1"));
  EXPECT_EQ(ModeOf(Path("new.ini")), 0644u);
#endif

  // A relative link, as a user would make one, is written through and stays a link.
  if (!MakeLink("settings.ini", Path("link.ini"))) {
    GTEST_SKIP() << "this system makes no symbolic link for this user";
  }
  ASSERT_TRUE(WriteProfileString(Path("link.ini"), "a", "k", "3"));
  EXPECT_TRUE(IsLink(Path("link.ini")));
  EXPECT_EQ(Get(Path()), "[a]\nk=3\n");
  EXPECT_EQ(ReadProfileString(Path("link.ini"), "a", "k", ""), "3");
  EXPECT_EQ(Names(), (std::set<std::string>{"link.ini", "new.ini", "settings.ini"}));
}

// A write is one read-modify-write of the whole file: concurrent writers must not lose each
// other's keys, and a reader must never see a half-written file.
TEST_F(IniStoreTest, ConcurrentWritesAndReads) {
  ASSERT_TRUE(WriteProfileString(Path(), "shared", "flag", "aaa"));
  std::atomic<bool> done = false;
  std::atomic<int> bad_reads = 0;
  std::thread reader([&] {
    while (!done) {
      const std::string value = ReadProfileString(Path(), "shared", "flag", "<fallback>");
      if (value != "aaa" && value != "bbb") ++bad_reads;
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        const std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
        EXPECT_TRUE(WriteProfileString(Path(), "keys", key, std::to_string(i)));
        EXPECT_TRUE(WriteProfileString(Path(), "shared", "flag", i % 2 ? "aaa" : "bbb"));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  done = true;
  reader.join();
  EXPECT_EQ(bad_reads, 0);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(
          ReadProfileInt(Path(), "keys", "t" + std::to_string(t) + "k" + std::to_string(i), -1), i);
    }
  }
  EXPECT_EQ(Names(), std::set<std::string>{"settings.ini"});
}

// A batch holds its writes back: this thread reads them at once, the file changes when the
// outermost batch ends, with every change held back and every key another writer stored
// meanwhile.
TEST_F(IniStoreTest, ABatchPutsItsWritesOutWhenItEnds) {
  const std::string original = "[a]\nk=0\n";
  Put(Path(), original);
  FlushBatch batch;
  ASSERT_TRUE(WriteProfileString(Path(), "a", "k", "1"));
  {
    FlushBatch inner;
    ASSERT_TRUE(WriteProfileString(Path(), "a", "k", "2"));
    ASSERT_TRUE(WriteProfileString(Path(), "b", "padded", " x "));
    ASSERT_TRUE(WriteProfileString(Path("new.ini"), "n", "k", "3"));
    EXPECT_TRUE(inner.End());
  }
  EXPECT_EQ(ReadProfileString(Path(), "a", "k", ""), "2");
  EXPECT_EQ(ReadProfileInt(Path(), "A", "K", -1), 2);
  EXPECT_EQ(ReadProfileString(Path(), "b", "padded", ""), " x ");
  EXPECT_EQ(ReadProfileInt(Path("new.ini"), "n", "k", -1), 3);
  EXPECT_EQ(Get(Path()), original);
  EXPECT_EQ(Names(), std::set<std::string>{"settings.ini"});
  // Another thread sees the files as another process would, and its write goes out at once.
  std::thread other([&] {
    EXPECT_EQ(ReadProfileString(Path(), "a", "k", ""), "0");
    EXPECT_EQ(ReadProfileString(Path("new.ini"), "n", "k", "<none>"), "<none>");
    EXPECT_TRUE(WriteProfileString(Path(), "a", "other", "x"));
  });
  other.join();
  EXPECT_EQ(Get(Path()), "[a]\nk=0\nother=x\n");

  EXPECT_TRUE(batch.End());
  EXPECT_EQ(Get(Path()), "[a]\nk=2\nother=x\n\n[b]\npadded=\" x \"\n");
  EXPECT_EQ(Get(Path("new.ini")), "[n]\nk=3\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"new.ini", "settings.ini"}));
}

// What refuses a write refuses it in a batch at once: a read-only file, a key that cannot be
// stored, a missing folder. A file made read-only before the batch ends keeps its content, and
// the batch's end reports the lost write.
TEST_F(IniStoreTest, ABatchHonoursReadOnlyFiles) {
  const std::string original = "[mrvq]\nCloseType=1\n";
  Put(Path(), original);
  Put(Path("locked.ini"), original);
  SetMode(Path("locked.ini"), 0444);
  FlushBatch batch;
  EXPECT_FALSE(WriteProfileString(Path("locked.ini"), "mrvq", "CloseType", "2"));
  EXPECT_FALSE(WriteProfileString(Path(), "mrvq", "bad=key", "2"));
  EXPECT_FALSE(WriteProfileString(Path("missing/new.ini"), "mrvq", "CloseType", "2"));
  EXPECT_TRUE(WriteProfileString(Path(), "mrvq", "CloseType", "2"));
  SetMode(Path(), 0444);
  EXPECT_FALSE(batch.End());
  EXPECT_EQ(Get(Path()), original);
  EXPECT_EQ(Get(Path("locked.ini")), original);
  EXPECT_EQ(ReadProfileInt(Path(), "mrvq", "CloseType", -1), 1);
  EXPECT_EQ(Names(), (std::set<std::string>{"locked.ini", "settings.ini"}));
}

// Removing a key rewrites the store by other means; values a batch holds back for it go out
// first, so they neither undo the removal nor get lost.
TEST_F(IniStoreTest, ABatchsHeldValuesGoOutBeforeAKeyIsRemoved) {
#ifdef _WIN32
  GTEST_SKIP() << "the user store links the platform's window core, which the Windows build "
                  "does not have yet";
#else
  Put(Path(), "[keep]\na=1\n[gone]\nb=2\n");
  FlushBatch batch;
  ASSERT_TRUE(SetUserString(Path(), "keep", "c", "3"));
  ASSERT_TRUE(SetUserString(Path(), "gone", "d", "4"));
  ASSERT_TRUE(DeleteUserKey(Path(), "gone"));
  EXPECT_TRUE(batch.End());
  EXPECT_EQ(Get(Path()), "[keep]\na=1\nc=3\n");
#endif
}

// Two programs writing one file at once (two launchers, or the installer and a launcher): each
// write reads, changes and replaces the whole file, so without a lock across processes one would
// rebuild the file from content that lacks the other's latest keys. Batched writes are merged
// into the file as it stands when the batch ends, under the same lock.
// A lone write holds the file it replaces until the background has flushed the folder; once
// that is done nothing stays open, whether the write replaced a file, made one or failed.
TEST_F(IniStoreTest, LoneWritesLeaveNoFileOpen) {
  const auto openFiles = [] {
#ifdef _WIN32
    return wintest::OpenHandleCount();
#else
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
#endif
  };
  FlushPendingNames();
  const auto before = openFiles();
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(WriteProfileString(Path(), "a", "k", std::to_string(i)));
    ASSERT_TRUE(WriteProfileString(Path("new" + std::to_string(i) + ".ini"), "a", "k", "1"));
    ASSERT_FALSE(WriteProfileString(Path("missing/x.ini"), "a", "k", "1"));
  }
  FlushPendingNames();
  EXPECT_EQ(openFiles(), before);
  EXPECT_EQ(ReadProfileInt(Path(), "a", "k", -1), 49);
}

// The parent has written on its own before, so its background flusher exists when the children
// are forked: they write without one. On Windows the children are two more runs of this test
// program, told by the environment which writer they are.
TEST_F(IniStoreTest, WritersInTwoProcessesKeepEveryKey) {
  constexpr int kKeys = 300;
  // Writer `p` stores its keys in `section`, `batchSize` writes per batch; answers whether all
  // writes and batches succeeded.
  const auto write = [](const std::string& path, const std::string& section, int p, int batchSize) {
    int failed = 0;
    for (int i = 0; i < kKeys; i += batchSize) {
      std::optional<FlushBatch> batch;
      if (batchSize > 1) batch.emplace();
      for (int j = i; j < i + batchSize && j < kKeys; ++j) {
        const std::string key = "p" + std::to_string(p) + "k" + std::to_string(j);
        failed += WriteProfileString(path, section, key, std::to_string(j)) ? 0 : 1;
      }
      if (batch && !batch->End()) ++failed;
    }
    return failed == 0;
  };
#ifdef _WIN32
  if (const std::string role = wintest::GetEnv("MRVQ_INI_WRITER"); !role.empty()) {
    // A child: "<writer> <batch size> <path>".
    const int p = role[0] - '0';
    const int batchSize = role[2] - '0';
    const bool ok = write(role.substr(4), "mrvq" + std::to_string(batchSize), p, batchSize);
    TearDown();
    std::exit(ok ? 0 : 1);
  }
#endif
  ASSERT_TRUE(WriteProfileString(Path(), "parent", "k", "1"));
  FlushPendingNames();
  for (const int batchSize : {1, 4}) {
    SCOPED_TRACE("writes per batch: " + std::to_string(batchSize));
    const std::string section = "mrvq" + std::to_string(batchSize);
#ifdef _WIN32
    std::vector<intptr_t> children;
    for (int p = 0; p < 2; ++p) {
      wintest::SetEnv("MRVQ_INI_WRITER",
                      std::to_string(p) + " " + std::to_string(batchSize) + " " + Path());
      const intptr_t child = wintest::StartThisProgram(
          "--gtest_filter=IniStoreTest.WritersInTwoProcessesKeepEveryKey");
      ASSERT_NE(child, -1);
      children.push_back(child);
    }
    wintest::SetEnv("MRVQ_INI_WRITER", "");
    for (const intptr_t child : children) {
      EXPECT_EQ(wintest::WaitForExit(child), 0) << "a write answered false";
    }
#else
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) _exit(write(Path(), section, p, batchSize) ? 0 : 1);
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write answered false";
    }
#endif
    int kept = 0;
    for (int p = 0; p < 2; ++p) {
      for (int i = 0; i < kKeys; ++i) {
        const std::string key = "p" + std::to_string(p) + "k" + std::to_string(i);
        kept += ReadProfileInt(Path(), section, key, -1) == i ? 1 : 0;
      }
    }
    EXPECT_EQ(kept, 2 * kKeys);
  }
  EXPECT_EQ(ReadProfileInt(Path(), "parent", "k", -1), 1);
  EXPECT_EQ(Names(), std::set<std::string>{"settings.ini"});
}

// A settings file saved as UTF-16 LE with its byte-order mark (Notepad's "Unicode") is read
// through UTF-8, and a write keeps the file UTF-16: a replaced value, a new key, a new section.
TEST_F(IniStoreTest, Utf16FilesAreReadAndKeepTheirEncoding) {
  const auto utf16 = [](const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    return bytes;
  };
  Put(Path(), utf16(u"; \u73A9\u5BB6\r\n[\u73A9\u5BB6]\r\nname = \u5F20\u4E09\r\nn=42\r\n"));
  EXPECT_EQ(ReadProfileString(Path(), "\u73A9\u5BB6", "name", ""), "\u5F20\u4E09");
  EXPECT_EQ(ReadProfileInt(Path(), "\u73A9\u5BB6", "n", -1), 42);

  ASSERT_TRUE(WriteProfileString(Path(), "\u73A9\u5BB6", "name", "\u674E\u56DB\U0001F3AE"));
  ASSERT_TRUE(WriteProfileString(Path(), "\u73A9\u5BB6", "k", "v"));
  {
    FlushBatch batch;
    ASSERT_TRUE(WriteProfileString(Path(), "b", "k", "\u00E9"));
    EXPECT_TRUE(batch.End());
  }
  EXPECT_EQ(Get(Path()),
            utf16(u"; \u73A9\u5BB6\r\n[\u73A9\u5BB6]\r\nname = \u674E\u56DB\U0001F3AE\r\nn=42\r\n"
                  u"k=v\r\n\r\n[b]\r\nk=\u00E9\r\n"));
  EXPECT_EQ(ReadProfileString(Path(), "\u73A9\u5BB6", "name", ""), "\u674E\u56DB\U0001F3AE");
  EXPECT_EQ(Names(), std::set<std::string>{"settings.ini"});

  // A broken file still only yields what it holds: an unpaired surrogate reads as U+FFFD, a
  // last half character is dropped.
  Put(Path(), utf16(u"[a]\nk=x") + "\x00\xD8"s + utf16(u"y\n").substr(2) + "z");
  EXPECT_EQ(ReadProfileString(Path(), "a", "k", ""), "x\uFFFDy");
}

TEST_F(IniStoreTest, HostileFilesOnlyYieldDefaults) {
  const std::string ten_mb(10 << 20, 'x');
  const ReadCase cases[] = {
      {"binary junk before the section", "\xFF\xFF\x00\x01\x80\xC3(\n[a]\nk=v\n"s, "a", "k", "v"},
      {"NUL ends the value", "[a]\nk=v\0w\n"s, "a", "k", "v"},
      {"NUL inside a name", "[a\0]\nk=v\n"s, "a", "k", "<fallback>"},
      {"invalid UTF-8 passes through", "[a]\nk=\xFF\xC3(\xE2\x82\n", "a", "k", "\xFF\xC3(\xE2\x82"},
      {"10 MB single line", ten_mb, "a", "k", "<fallback>"},
      {"10 MB line before the section", ten_mb + "\n[a]\nk=v", "a", "k", "v"},
      {"10 MB value", "[a]\nk=" + ten_mb, "a", "k", std::string(259, 'x')},
      {"only line breaks", std::string(100000, '\r') + std::string(100000, '\n'), "a", "k",
       "<fallback>"},
      {"no section at all", "k=v\nj=w\n", "a", "k", "<fallback>"},
      {"stray brackets and equals", "[\n]\n=\n[a]\n=\n==\n[\n", "a", "k", "<fallback>"},
      {"duplicate keys", "[a]\nk=first\nk=second\nK=third\n", "a", "k", "first"},
      {"BOM twice", "\xEF\xBB\xBF\xEF\xBB\xBF[a]\nk=v\n", "a", "k", "<fallback>"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    Put(Path(), c.file);
    EXPECT_EQ(ReadProfileString(Path(), c.section, c.key, "<fallback>"), c.expected);
    EXPECT_EQ(ReadProfileInt(Path(), c.section, c.key, 5), c.expected == "<fallback>" ? 5 : 0);
  }

  // Paths that are not files: none may hang, crash or be written. (A device is only read: were
  // the write to go wrong as root, it would replace the machine's /dev/zero.)
  fs::create_directory(FsPath("folder.ini"));
#ifdef _WIN32
  // Windows has no FIFO in a folder (its named pipes live apart); its null device stands for
  // the devices.
  const std::string device = "NUL";
  std::set<std::string> names{"folder.ini", "settings.ini"};
  std::vector<std::string> paths{Path("folder.ini"), device, ""};
#else
  const std::string device = "/dev/zero";
  ASSERT_EQ(mkfifo(Path("fifo.ini").c_str(), 0644), 0);
  std::set<std::string> names{"fifo.ini", "folder.ini", "settings.ini"};
  std::vector<std::string> paths{Path("fifo.ini"), Path("folder.ini"), device, ""};
  EXPECT_TRUE(fs::is_fifo(FsPath("fifo.ini")));
#endif
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ReadProfileString(path, "a", "k", "<fallback>"), "<fallback>");
    EXPECT_EQ(ReadProfileInt(path, "a", "k", 5), 5);
    if (path != device) {
      EXPECT_FALSE(WriteProfileString(path, "a", "k", "v"));
    }
  }
  EXPECT_EQ(Names(), names);
}

}  // namespace
}  // namespace platform
