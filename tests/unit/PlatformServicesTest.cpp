// The platform's services outside the windows: command-line text, web addresses and the shell,
// special folders, linked resources, and the real process list and detached start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/FileNames.h"
#include "platform/Folders.h"
#include "platform/Platform.h"
#include "platform/Posix.h"
#include "platform/Resources.h"
#include "tests/unit/HeadlessFixture.h"

namespace {

using namespace std::string_view_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using Args = std::vector<std::string>;

// A fresh folder under /tmp, removed with everything in it.
class TempDir {
 public:
  // mkdtemp fills in the X characters in place, so the pattern has to be a writable array and not
  // a pointer to a literal. ADD_FAILURE is used because the fatal ASSERT macros return from the
  // function, which a constructor does not allow.
  TempDir() {
    char pattern[] = "/tmp/mrvq-platform-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  // The overload taking an error_code keeps a failed removal from throwing out of the destructor.
  // remove_all deletes symbolic links without following them, so the links to real programs in the
  // process tests do not endanger their targets.
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  // Joins as plain text, so the name may hold several components, and callers can go on appending
  // with + as with any string.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Creates the missing parent folders first, because an ofstream does not. The temporary stream is
// closed at the end of its statement, so the text is on file when the function returns.
void WriteFile(const std::string& path, std::string_view text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, not as an error. The detached start test
// relies on this while it polls for a file that may not exist yet.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Command lines.

TEST(CommandLineTest, SplitsAsTheDesktopDoes) {
  // Before a quote, each pair of backslashes gives one backslash, and an odd one left over makes
  // the quote literal. So a\\"b c" yields a\b c: the pair becomes one backslash and the quote
  // opens a quoted part that keeps the space. In """a b""" the first quote opens, the next two
  // give a literal quote and close, so the space splits the text into "a and b".
  const std::pair<std::string_view, Args> cases[] = {
      {R"(a b c)", {"a", "b", "c"}},
      {"  a\t\tb  ", {"a", "b"}},
      {R"("a b" c)", {"a b", "c"}},
      {R"("a"b"c d")", {"abc d"}},
      {R"(unterminated "a b)", {"unterminated", "a b"}},
      // Backslashes count only before a quote.
      {R"(a\"b)", {R"(a"b)"}},
      {R"(a\\"b c")", {R"(a\b c)"}},
      {R"(a\\\"b)", {R"(a\"b)"}},
      {R"(a\\\\"b c")", {R"(a\\b c)"}},
      {R"(a\\b c\d\)", {R"(a\\b)", R"(c\d\)"}},
      {R"(C:\Program Files\x)", {R"(C:\Program)", R"(Files\x)"}},
      {R"("C:\Program Files\\")", {R"(C:\Program Files\)"}},
      {R"(\"\")", {R"("")"}},
      // Runs of quotes: every third is literal, and a doubled quote inside quotes ends them.
      {R"("a""b")", {R"(a"b)"}},
      {R"("a""b c")", {R"(a"b)", "c"}},
      {R"(""")", {R"(")"}},
      {R"("""a""")", {R"("a")"}},
      {R"("""""")", {R"("")"}},
      {R"("""a b""")", {R"("a)", R"(b")"}},
      // Nothing, and empty arguments.
      {"", {}},
      {" \t  ", {}},
      {R"("")", {""}},
      {R"(a "" b)", {"a", "", "b"}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(platform::SplitWindowsCommandLine(text), expected) << text;
  }
}

// Checks the round trip and not the quoted text, which leaves Join free in how it quotes. The last
// expectation alone fixes a form: arguments that need no quotes get none.
TEST(CommandLineTest, JoinSplitsBackIntoTheSameArguments) {
  // Each entry breaks a simpler way of joining. An empty argument would vanish without quotes, and
  // in "space then\" the final backslash would escape the closing quote unless it is doubled.
  const Args tricky = {
      "",           "plain",          "two words",   "tab\there",    "quote\"inside",
      "\"",         "\"\"\"",         "trailing\\",  "space then\\", R"(C:\Program Files\)",
      R"(\\srv\s)", R"(back\"quote)", R"(a\\\"b c)", "\\",           "new\nline",
  };
  for (const std::string& arg : tricky) {
    const std::string text = platform::JoinWindowsCommandLine({arg});
    EXPECT_EQ(platform::SplitWindowsCommandLine(text), Args{arg})
        << "arg [" << arg << "] as [" << text << "]";
  }
  // The whole list in one line also tests the separators between arguments, which the single round
  // trips above cannot.
  EXPECT_EQ(platform::SplitWindowsCommandLine(platform::JoinWindowsCommandLine(tricky)), tricky);
  EXPECT_EQ(platform::JoinWindowsCommandLine({"-u", "x"}), "-u x") << "plain stays plain";
}

// Web addresses and the shell.

class ShellTest : public headless_test::HeadlessTest {};

TEST_F(ShellTest, OnlyWebAddressesAreOpened) {
  const std::pair<std::string_view, bool> cases[] = {
      {"http://portal.example/login", true},
      {"HTTPS://PAY.EXAMPLE/order?id=1&x=%20", true},
      {"hTtP://a", true},
      {"https://\xE4\xBE\x8B\xE3\x81\x88.jp/", true},  // non-ASCII host bytes pass through
      {"http://", false},
      {"https://", false},
      {"http:/a", false},
      {"httpx://a", false},
      {"ftp://a", false},
      {"mailto:x@example", false},
      {"javascript:alert(1)", false},
      {"JavaScript:void('http://a')", false},
      {"file:///etc/passwd", false},
      {"", false},
      {" http://a", false},
      {"http://a b", false},
      {"http://a\tb", false},
      {"http://a\nb", false},
      {"http://a\x01", false},
      {"http://a\x7F", false},
      {"http://a\0b"sv, false},
  };
  std::vector<std::string> accepted;
  for (const auto& [url, ok] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(platform::IsWebAddress(url), ok);
    EXPECT_EQ(platform::OpenUrl(url), ok);
    if (ok) accepted.emplace_back(url);
  }
  // Comparing the whole list, in order, also catches a refused address that was passed on although
  // OpenUrl answered false.
  EXPECT_EQ(backend.openedUrls, accepted) << "only web addresses reach the desktop";
}

TEST_F(ShellTest, StartDetachedSplitsTheParameters) {
  EXPECT_TRUE(
      platform::StartDetached("/opt/game/unists", R"(-u "/opt/my game/" plain)", "/opt/game"));
  // The backend records a start even when it is told to fail, so two entries are expected below.
  // The second also shows that empty parameters give no arguments, not one empty argument.
  backend.startSucceeds = false;
  EXPECT_FALSE(platform::StartDetached("/opt/game/mrxolbendifavq", "", ""));
  // Fatal on a mismatch, because the lines below index both entries.
  ASSERT_EQ(backend.started.size(), 2u);
  EXPECT_EQ(backend.started[0].program, "/opt/game/unists");
  EXPECT_THAT(backend.started[0].args, ElementsAre("-u", "/opt/my game/", "plain"));
  EXPECT_EQ(backend.started[0].workingFolder, "/opt/game");
  EXPECT_THAT(backend.started[1].args, IsEmpty());
}

// Special folders.

platform::EnvLookup EnvOf(std::map<std::string, std::string> vars) {
  // The lambda owns the map, so the lookup stays valid after this function returns. It tells an
  // unset variable (nullopt) from one set to an empty string, which the "empty data home" case
  // needs.
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(SpecialFolderTest, FollowsTheXdgVariables) {
  using enum platform::SpecialFolder;
  TempDir tmp;
  // This folder is not created: the expected paths are worked out from the variables, whether or
  // not the folders exist.
  const std::string home = tmp / "home";  // no .config: the desktop is the default one
  const std::string cache = std::string("/.cache/") + platform::kExecutableName;

  // A user-dirs.dirs as the desktop writes it, and variants of it.
  const std::string header =
      "# This file is written by xdg-user-dirs-update\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
  // The header puts a comment and another key before the desktop line, so the reader has to pick
  // the right key. $HOME stands for the HOME variable and not for the folder of this file: the
  // result is home/Bureau, not french/Bureau.
  WriteFile(tmp / "french/user-dirs.dirs", header + "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  // The trailing slash is dropped from the result, giving /srv/desk.
  WriteFile(tmp / "absolute/user-dirs.dirs", header + "XDG_DESKTOP_DIR=\"/srv/desk/\"\n");
  // A relative desktop entry is ignored, and the default Desktop folder under home is expected
  // instead.
  WriteFile(tmp / "relative/user-dirs.dirs", "XDG_DESKTOP_DIR=\"desk\"\n");
  // Found without XDG_CONFIG_HOME, through .config under HOME, which that case sets to the german
  // folder.
  WriteFile(tmp / "german/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");

  // The map is the whole environment of a case, so a variable left out is unset. An empty expected
  // path means that no folder can be given, as when HOME is missing or relative.
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    platform::SpecialFolder folder;
    std::string expected;
  } cases[] = {
      {"home only", {{"HOME", home}}, kAppData, home + "/.local/share"},
      {"home only", {{"HOME", home}}, kStartMenu, home + "/.local/share/applications"},
      {"home only", {{"HOME", home}}, kDesktop, home + "/Desktop"},
      {"home only", {{"HOME", home}}, kInternetCache, home + cache},
      {"home with a slash", {{"HOME", home + "/"}}, kAppData, home + "/.local/share"},
      {"data home", {{"HOME", home}, {"XDG_DATA_HOME", "/data/x"}}, kAppData, "/data/x"},
      {"data home",
       {{"HOME", home}, {"XDG_DATA_HOME", "/data/x/"}},
       kStartMenu,
       "/data/x/applications"},
      {"relative data home",
       {{"HOME", home}, {"XDG_DATA_HOME", "data"}},
       kAppData,
       home + "/.local/share"},
      {"empty data home",
       {{"HOME", home}, {"XDG_DATA_HOME", ""}},
       kAppData,
       home + "/.local/share"},
      {"cache home",
       {{"HOME", home}, {"XDG_CACHE_HOME", "/var/c"}},
       kInternetCache,
       std::string("/var/c/") + platform::kExecutableName},
      {"relative cache home",
       {{"HOME", home}, {"XDG_CACHE_HOME", "c"}},
       kInternetCache,
       home + cache},
      {"desktop under $HOME",
       {{"HOME", home}, {"XDG_CONFIG_HOME", tmp / "french"}},
       kDesktop,
       home + "/Bureau"},
      {"absolute desktop",
       {{"HOME", home}, {"XDG_CONFIG_HOME", tmp / "absolute"}},
       kDesktop,
       "/srv/desk"},
      {"relative desktop",
       {{"HOME", home}, {"XDG_CONFIG_HOME", tmp / "relative"}},
       kDesktop,
       home + "/Desktop"},
      {"user dirs in ~/.config", {{"HOME", tmp / "german"}}, kDesktop, tmp / "german/Schreibtisch"},
      {"no home", {}, kAppData, ""},
      {"no home", {}, kStartMenu, ""},
      {"no home", {}, kDesktop, ""},
      {"no home", {}, kInternetCache, ""},
      {"relative home", {{"HOME", "home/p"}}, kAppData, ""},
  };
  for (const Case& c : cases) {
    // Several cases share a description, so the folder's number is added to tell them apart in a
    // failure message.
    SCOPED_TRACE(testing::Message() << c.what << " #" << static_cast<int>(c.folder));
    EXPECT_EQ(platform::SpecialFolderPath(c.folder, EnvOf(c.env)), c.expected);
  }
}

class SpecialFolderBackendTest : public headless_test::HeadlessTest {};

// Here no lookup is passed in: the variables come from the backend's environment, so the result
// does not depend on the machine running the test.
TEST_F(SpecialFolderBackendTest, ReadsTheBackendEnvironment) {
  backend.env = {{"HOME", "/home/player"}, {"XDG_DATA_HOME", "/xdg/data"}};
  EXPECT_EQ(platform::GetSpecialFolderPath(platform::SpecialFolder::kStartMenu),
            "/xdg/data/applications");
}

// Resources.

std::string_view Text(platform::ResourceBytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(ResourceTest, FindsRegistersAndRemoves) {
  // Kept for the end of the test, where the same bytes are registered again.
  const platform::ResourceBytes linked = platform::FindResource("TEST", 1);
  EXPECT_EQ(Text(linked), "resource bytes\n") << "linked in by the build";
  EXPECT_TRUE(platform::FindResource("TEST", 2).empty());
  EXPECT_TRUE(platform::FindResource("PNG", 1).empty()) << "the type is part of the key";

  // Static arrays, so the bytes stay valid however long the registration lasts.
  static const unsigned char kOne[] = {'o', 'n', 'e'};
  static const unsigned char kTwo[] = {'t', 'w', 'o'};
  platform::RegisterResource("TEST", 2, kOne);
  EXPECT_EQ(Text(platform::FindResource("TEST", 2)), "one");
  // Registering the same type and number again replaces the earlier bytes. The removal that
  // follows leaves nothing, and does not bring "one" back.
  platform::RegisterResource("TEST", 2, kTwo);
  EXPECT_EQ(Text(platform::FindResource("TEST", 2)), "two");
  platform::UnregisterResource("TEST", 2);
  EXPECT_TRUE(platform::FindResource("TEST", 2).empty());
  platform::UnregisterResource("TEST", 2);  // already gone: nothing happens

  // A linked resource can be taken away, as tests of a missing resource do, and put back.
  platform::UnregisterResource("TEST", 1);
  EXPECT_TRUE(platform::FindResource("TEST", 1).empty());
  // Registrations last beyond this test, so leaving the linked resource out would make the first
  // expectation fail when the test is repeated in the same process.
  platform::RegisterResource("TEST", 1, linked);
  EXPECT_EQ(Text(platform::FindResource("TEST", 1)), "resource bytes\n");
}

// Processes.

std::vector<std::pair<int, std::string>> Flat(const std::vector<platform::ProcessEntry>& list) {
  std::vector<std::pair<int, std::string>> out;
  for (const platform::ProcessEntry& e : list) out.emplace_back(e.pid, e.exeName);
  return out;
}

TEST(ProcessListTest, ReadsAProcTree) {
  TempDir proc;
  namespace fs = std::filesystem;
  // Makes the folder of one process and returns the path of its exe entry, which the caller then
  // creates as a link, as a plain file or not at all.
  auto process = [&](const char* pid) {
    fs::create_directory(proc / pid);
    return proc / pid + "/exe";
  };
  // The name is the last component of the link's text, so the target does not have to exist on
  // this machine.
  fs::create_symlink("/sbin/init", process("1"));
  process("3");                                                             // no exe at all
  fs::create_symlink("/opt/game/mrxolbendifavq (deleted)", process("20"));  // replaced on disk
  WriteFile(process("100"), "not a link");                                  // cannot be read
  // The deleted mark is cut off only at the very end of the link's text, so this name keeps it.
  fs::create_symlink("/usr/bin/x (deleted) y", process("7"));
  // Names that are not wholly digits are no processes: 12x, sys and self must all be missing from
  // the list, although self leads to the folder of process 1.
  fs::create_directory(proc / "12x");
  fs::create_directory(proc / "sys");
  fs::create_directory_symlink(proc / "1", proc / "self");

  // Ascending by number, not by name; the cut keeps the lowest ids.
  EXPECT_THAT(Flat(*platform::posix::ListProcesses(proc.path(), 100)),
              ElementsAre(Pair(1, "init"), Pair(3, ""), Pair(7, "x (deleted) y"),
                          Pair(20, "mrxolbendifavq"), Pair(100, "")));
  // Sorted as text the order would be 1, 100, 20, 3, 7. The expected 1, 3, 7 shows that the
  // entries are ordered by number before the list is cut.
  EXPECT_THAT(Flat(*platform::posix::ListProcesses(proc.path(), 3)),
              ElementsAre(Pair(1, "init"), Pair(3, ""), Pair(7, "x (deleted) y")));
  EXPECT_THAT(*platform::posix::ListProcesses(proc.path(), 0), IsEmpty());
  // A folder that cannot be listed answers nullopt, which differs from the empty list that a limit
  // of zero gives.
  EXPECT_EQ(platform::posix::ListProcesses(proc / "missing", 100), std::nullopt);
}

TEST(ProcessListTest, FindsItselfInTheRealProc) {
  // The cut keeps the lowest ids, so a small limit could drop this process on a busy machine. This
  // one allows 4194304 entries.
  const auto list = platform::posix::ListProcesses("/proc", 1 << 22);
  ASSERT_TRUE(list.has_value());
  // The expected name is that of the test executable, so renaming the build target means changing
  // it here.
  EXPECT_THAT(Flat(*list), Contains(Pair(static_cast<int>(::getpid()), "mrvq_unit_tests")));
}

TEST(DetachedStartTest, RunsTheProgramInItsFolder) {
  TempDir dir;
  // The file name in the command is relative, so the file appears in the temporary folder only if
  // the program was started there.
  ASSERT_TRUE(
      platform::posix::StartDetached("/bin/sh", {"-c", "echo ok > started.txt"}, dir.path()));
  // The program runs on its own; wait for its file, a bounded while.
  const std::string file = dir / "started.txt";
  // Waits about five seconds at most, 500 rounds of 10 ms. It compares the content and not mere
  // existence, because the shell creates the file before echo writes to it.
  for (int i = 0; i < 500 && ReadFile(file) != "ok\n"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(ReadFile(file), "ok\n");
  // Nothing was left for us to reap: the program is not our child.
  errno = 0;
  // With WNOHANG, a child still running would give 0 and a finished one its id. The result -1 with
  // ECHILD means this process has no children at all, so a child left behind by another test would
  // also fail here.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(DetachedStartTest, AnswersFalseWhenItCannotStart) {
  TempDir dir;
  // Written as an ordinary file without execute permission, so the path exists but cannot be
  // started.
  WriteFile(dir / "plain.txt", "not a program");
  // An empty folder means that none is asked for. The last case names a program that exists, so
  // the missing folder alone must make the start fail.
  const struct {
    const char* what;
    std::string program;
    std::string folder;
  } cases[] = {
      {"no such program", dir / "missing", ""},
      {"not executable", dir / "plain.txt", ""},
      {"no program", "", ""},
      {"no such folder", "/bin/sh", dir / "missing"},
  };
  for (const auto& c : cases) {
    // The command itself would succeed, so a false answer comes from the start and not from the
    // program's own result.
    EXPECT_FALSE(platform::posix::StartDetached(c.program, {"-c", "true"}, c.folder)) << c.what;
  }
}

}  // namespace
