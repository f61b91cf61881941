// The process services of platform/Posix.h on Windows: the process list from a Toolhelp
// snapshot, detached start through CreateProcessW with a command line every argument survives,
// the crash behaviour, the executable's path, the environment, the clock and whole writes.
// (The Linux forms are tested against a /proc tree and fork in PlatformServicesTest.)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Posix.h"
#include "platform/win32/api/Process.h"
#include "platform/win32/api/Wide.h"

namespace fs = std::filesystem;

namespace {

// UTF-8 paths in and out (C++20's u8string holds char8_t).
std::string U8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}
std::string GenericU8(const fs::path& p) {
  const std::u8string s = p.generic_u8string();
  return std::string(s.begin(), s.end());
}

using ::testing::Contains;
using ::testing::Field;
using ::testing::Not;

constexpr const char* kSelf = "mrvq_win_unit_tests.exe";

// A fresh folder of the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& tag) {
    path_ = fs::temp_directory_path() /
            fs::u8path("mrvq-" + tag + "-" +
                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const std::string& name) const { return path_ / fs::u8path(name); }
  std::string utf8() const { return U8(path_); }

 private:
  fs::path path_;
};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The zero-ended parts echo_args wrote, once its file is there and can be read (a bounded
// wait): the file is never empty when whole, and under Wine a file just renamed into place has
// been seen to read empty once.
std::vector<std::string> WaitForEcho(const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string all;
  while ((all = fs::exists(file) ? ReadAll(file) : "").empty() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<std::string> parts;
  for (size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1) {
    parts.push_back(all.substr(start, end - start));
  }
  return parts;
}

TEST(Win32ProcessTest, TheListHoldsThisProcessByItsExecutablesName) {
  const auto list = platform::posix::ListProcesses(1 << 20);
  ASSERT_TRUE(list.has_value());
  EXPECT_THAT(*list, Contains(AllOf(Field(&platform::ProcessEntry::pid, _getpid()),
                                    Field(&platform::ProcessEntry::exeName, kSelf))));
  for (size_t i = 1; i < list->size(); ++i) EXPECT_LT((*list)[i - 1].pid, (*list)[i].pid);
  // The cut keeps the lowest ids.
  const auto two = platform::posix::ListProcesses(2);
  ASSERT_TRUE(two.has_value());
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1].pid, (*list)[1].pid);
}

TEST(Win32ProcessTest, TheDebugPrivilegeIsEnabled) {
  // Wine's user is an administrator, who holds the privilege; a player's ordinary account
  // does not, and the call changes nothing there.
  EXPECT_TRUE(w32::EnableDebugPrivilege());
}

TEST(Win32ProcessTest, EveryArgumentReachesTheProgramAsItWasGiven) {
  TempFolder dir("start");
  // The program itself under a path with a blank and Chinese characters.
  fs::create_directories(dir / "玩家 的 folder");
  const fs::path program = dir / "玩家 的 folder/echo args.exe";
  fs::copy_file(MRVQ_WIN_ECHO_ARGS, program);
  const std::vector<std::vector<std::string>> cases = {
      {"plain", "two words", ""},
      {"say \"hi\"", "\"", "\"\""},
      {"ends in a backslash\\", "C:\\dir\\", "\\\\"},
      {"back\\\"quote", "a\\\\\"b", "\\\\server\\share"},
      {"tab\there", "line\nbreak", "  "},
      {"玩家", "&|<>^%PATH%", "-u \"/opt/my game/\""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const fs::path out = dir / ("out" + std::to_string(i));
    std::vector<std::string> args{U8(out)};
    args.insert(args.end(), cases[i].begin(), cases[i].end());
    ASSERT_TRUE(platform::posix::StartDetached(U8(program), args, dir.utf8()));
    std::vector<std::string> expected{dir.utf8()};
    expected.insert(expected.end(), cases[i].begin(), cases[i].end());
    EXPECT_EQ(WaitForEcho(out), expected);
  }
  // The program's "/" form of its path is taken as well.
  const fs::path out = dir / "slashes";
  ASSERT_TRUE(platform::posix::StartDetached(GenericU8(program), {GenericU8(out), "x"}, ""));
  EXPECT_EQ(WaitForEcho(out).back(), "x");
}

TEST(Win32ProcessTest, AProgramThatCannotStartAnswersFalse) {
  TempFolder dir("nostart");
  std::ofstream(dir / "plain.txt") << "not a program";
  fs::copy_file(MRVQ_WIN_ECHO_ARGS, dir / "echo.exe");
  const struct {
    const char* what;
    std::string program, folder;
  } cases[] = {
      {"no such program", U8(dir / "missing.exe"), ""},
      {"not a program", U8(dir / "plain.txt"), ""},
      {"no program", "", ""},
      {"no such folder", U8(dir / "echo.exe"), U8(dir / "missing")},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(platform::posix::StartDetached(c.program, {U8(dir / "o")}, c.folder)) << c.what;
  }
}

TEST(Win32ProcessTest, ACrashEndsTheProcessAtOnceWithoutADialog) {
  // Without the handlers Wine would start its debugger here (a dialog on a desktop).
  const std::wstring program = fs::absolute(MRVQ_WIN_ECHO_ARGS).wstring();
  EXPECT_EQ(_wspawnl(_P_WAIT, program.c_str(), L"echo_args", L"--abort", nullptr), 128 + SIGABRT);
  const intptr_t fault = _wspawnl(_P_WAIT, program.c_str(), L"echo_args", L"--fault", nullptr);
  // The C runtime's segmentation-fault signal, or the access violation's own code.
  EXPECT_TRUE(fault == 128 + SIGSEGV || static_cast<uint32_t>(fault) == 0xC0000005u) << fault;
}

TEST(Win32ProcessTest, TheExecutablePathIsWholeWithForwardSlashes) {
  const std::string path = platform::posix::ExecutablePath();
  EXPECT_TRUE(path.ends_with(std::string("/") + kSelf)) << path;
  EXPECT_EQ(path.find('\\'), std::string::npos) << path;
  EXPECT_TRUE(fs::exists(fs::u8path(path)));
}

TEST(Win32ProcessTest, TheEnvironmentIsReadAsUtf8) {
  EXPECT_EQ(platform::posix::GetEnv("MRVQ_NOT_SET_ANYWHERE"), std::nullopt);
  ASSERT_EQ(_wputenv_s(L"MRVQ_PLAYER", L"玩家 甲"), 0);
  EXPECT_EQ(platform::posix::GetEnv("MRVQ_PLAYER"), std::optional<std::string>("玩家 甲"));
  // Longer than the first buffer.
  const std::wstring long_value(5000, L'家');
  ASSERT_EQ(_wputenv_s(L"MRVQ_LONG", long_value.c_str()), 0);
  EXPECT_EQ(platform::posix::GetEnv("MRVQ_LONG"), w32::Narrow(long_value));
}

TEST(Win32ProcessTest, LocalTimeIsTheClocksTime) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t before = std::time(nullptr);
    const platform::LocalTime now = platform::posix::LocalNow();
    if (std::time(nullptr) != before) continue;  // a second passed in between: again
    const std::tm* tm = std::localtime(&before);
    ASSERT_NE(tm, nullptr);
    EXPECT_EQ(now.year, tm->tm_year + 1900);
    EXPECT_EQ(now.month, tm->tm_mon + 1);
    EXPECT_EQ(now.day, tm->tm_mday);
    EXPECT_EQ(now.hour, tm->tm_hour);
    EXPECT_EQ(now.minute, tm->tm_min);
    EXPECT_EQ(now.second, tm->tm_sec);
    return;
  }
  FAIL() << "the clock moved on at every attempt";
}

TEST(Win32ProcessTest, WriteAllWritesEverything) {
  TempFolder dir("write");
  const fs::path file = dir / "big.bin";
  const int fd = _wopen(file.wstring().c_str(), _O_CREAT | _O_WRONLY | _O_BINARY, _S_IWRITE);
  ASSERT_GE(fd, 0);
  std::string data(3 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  EXPECT_TRUE(platform::posix::WriteAll(fd, data));
  _close(fd);
  EXPECT_EQ(ReadAll(file), data);
  EXPECT_FALSE(platform::posix::WriteAll(-1, "x"));
}

TEST(Win32ProcessTest, TrimmingEveryWorkingSetLeavesThisProcessWhole) {
  std::vector<char> touched(32 << 20, 'x');
  const uint64_t before = w32::OwnWorkingSetBytes();
  EXPECT_GT(before, touched.size());
  EXPECT_TRUE(w32::TrimAllWorkingSets());
  // The pages come back when used again.
  EXPECT_EQ(std::count(touched.begin(), touched.end(), 'x'), static_cast<long>(touched.size()));
}

}  // namespace
