// The menu, desktop and autostart entries, read by the programs that read them on a desktop:
// desktop-file-validate, GLib's launcher (`gio launch`) and systemd's autostart generator, for an
// installed copy in folders whose names hold every kind of character a path can have. A stand-in
// program in that folder records the path it was started by, so a launch is seen to reach it.
#ifdef _WIN32
#include <gtest/gtest.h>

// Desktop entries, their readers (GLib, desktop-file-validate, systemd) and the folders they live
// in are Linux's; Windows' counterparts are .lnk files and the Run value
// (tests/unit/win32/ShellTest.cpp).
TEST(DesktopEntryTest, OnlyOnLinux) {
  GTEST_SKIP() << "desktop entries are Linux's; Windows' shortcuts and log-in start are tested in "
                  "tests/unit/win32/ShellTest.cpp";
}
#else
#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AutoStart.h"
#include "install/InstallPlan.h"
#include "platform/DesktopEntry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kGenerator =
    "/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator";

// A folder name in the install path, and which entries can name a program below it.
struct PathCase {
  const char* label;
  std::string folder;
  bool shortcut;   // the menu and desktop entries
  bool autostart;  // the autostart entry
};

const PathCase kCases[] = {
    {"plain", "plain", true, true},
    {"spaces", "a  b ", true, true},
    {"percent", "100%", true, true},
    {"field code", "a%fb", true, true},
    {"backslash", "back\\slash", true, false},
    {"double quote", "q\"q", true, true},
    {"single quote", "o'brien", true, true},
    {"dollar", "$HOME", true, false},
    {"backtick", "`id`", true, false},
    {"tab", "t\tab", true, true},
    {"newline", "n\nl", true, true},
    {"carriage return", "c\rr", true, true},
    {"semicolon", "s;c", true, true},
    {"equals", "e=q", true, true},
    {"hash", "#h", true, true},
    {"tilde", "~t", true, true},
    {"chinese", "玩家 新建", true, true},
    {"invalid utf-8", "x\xff y", false, false},
    {"control character", "x\x01y", false, false},
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text, unsigned mode) {
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

struct RunResult {
  bool ok = false;
  std::string output;
};

// Runs `argv` with the environment changed by `env`, waits for it and answers whether it
// exited with 0, and what it printed.
RunResult RunProgram(const std::vector<std::string>& argv,
                     const std::vector<std::pair<std::string, std::string> >& env = {}) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  for (const auto& [name, value] : env) {
    std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name + "="); });
    environment.push_back(name + "=" + value);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  RunResult run;
  if (g_spawn_sync(nullptr, args.data(), envp.data(), G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                   &err, &status, &error)) {
    run.ok = g_spawn_check_wait_status(status, nullptr);
    run.output = std::string(out != nullptr ? out : "") + (err != nullptr ? err : "");
  } else {
    run.output = error->message;
    g_error_free(error);
  }
  g_free(out);
  g_free(err);
  return run;
}

// One word of a unit file's command line as systemd reads it: in or out of quotes, C escapes are
// undone and an escape it does not know is kept as it stands; then "%%" is a "%".
std::optional<std::string> NextUnitWord(std::string_view& line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (line.empty()) return std::nullopt;
  std::string word;
  char quote = 0;
  while (!line.empty() && (quote != 0 || line.front() != ' ')) {
    const char c = line.front();
    line.remove_prefix(1);
    if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c;
    } else if (c == quote) {
      quote = 0;
    } else if (c == '\\' && !line.empty()) {
      const char e = line.front();
      line.remove_prefix(1);
      const std::string_view simple = "abfnrtvs\\\"'";
      const std::string_view meaning = "\a\b\f\n\r\t\v \\\"'";
      if (const size_t k = simple.find(e); k != std::string_view::npos) {
        word += meaning[k];
      } else if (e >= '0' && e <= '7' && line.size() >= 2) {
        word += static_cast<char>(
            std::stoi(std::string(1, e) + std::string(line.substr(0, 2)), nullptr, 8));
        line.remove_prefix(2);
      } else if (e == 'x' && line.size() >= 2) {
        word += static_cast<char>(std::stoi(std::string(line.substr(0, 2)), nullptr, 16));
        line.remove_prefix(2);
      } else {
        word += '\\';
        word += e;
      }
    } else {
      word += c;
    }
  }
  std::string unescaped;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '%') {
      if (i + 1 == word.size() || word[i + 1] != '%') return std::nullopt;
      ++i;
    }
    unescaped += word[i];
  }
  return unescaped;
}

// The words of an ExecStart= value, or nothing when systemd would refuse it: its program's path
// must hold no quote, backslash or control character.
std::optional<std::vector<std::string> > UnitCommand(std::string_view value) {
  while (!value.empty() && std::string_view(":-@+!").find(value.front()) != std::string::npos) {
    value.remove_prefix(1);
  }
  std::vector<std::string> words;
  while (true) {
    std::optional<std::string> word = NextUnitWord(value);
    if (!word) break;
    words.push_back(*word);
  }
  if (words.empty()) return std::nullopt;
  for (const char c : words.front()) {
    if (c == '"' || c == '\'' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return std::nullopt;
    }
  }
  return words;
}

class DesktopEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mrvq-entries-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // An install folder below `folder` with a stand-in for the installed copy, which writes the
  // path it was started by into the marker file.
  std::string InstallStandIn(size_t index, const PathCase& c) {
    const std::string folder = dir + "/" + std::to_string(index) + "/" + c.folder + "/";
    fs::create_directories(folder);
    const std::string program = folder + "mrxolbendifavq";
    WriteFile(program, "#!/bin/sh\nprintf '%s' \"$0\" > \"" + Marker() + "\"\n", 0755);
    return program;
  }
  std::string Marker() const { return dir + "/started"; }

  // The entries of each use that name `program`, as the installation and the autostart setting
  // write them.
  std::vector<std::pair<const char*, std::optional<std::string> > > Entries(
      const std::string& program) {
    const std::string icon = program + ".png";
    return {{"shortcut", install::DesktopEntryText("卸载Aurvane", program, icon)},
            {"autostart", autostart::EntryText(program, icon)}};
  }

  // Saves `text` as an entry in a plain folder of its own (entries live in the menu's, the
  // desktop's and the autostart folder, not beside the program).
  std::string SaveEntry(const std::string& text) {
    const std::string folder = dir + "/entries/autostart";
    fs::remove_all(dir + "/entries");
    fs::create_directories(folder);
    const std::string path = folder + "/mrxolbendifavq.desktop";
    WriteFile(path, text, 0755);
    return path;
  }

  // Waits until the stand-in has written the marker; answers what it wrote.
  std::string WaitForStart() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::string started = ReadFile(Marker()); !started.empty()) return started;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }

  // Runs the autostart generator on the autostart entry for `program` and reads the service's
  // command line back as systemd reads it. A void function, so that a failed assertion ends only
  // this path's check.
  void ExpectTheGeneratedServiceStarts(const std::string& program) {
    const std::optional<std::string> text = autostart::EntryText(program, "");
    ASSERT_TRUE(text);
    SaveEntry(*text);
    const std::string out = dir + "/units";
    fs::remove_all(out);
    fs::create_directories(out);
    fs::create_directories(dir + "/no-config-dirs");
    const RunResult run =
        RunProgram({kGenerator, out, out, out}, {{"XDG_CONFIG_HOME", dir + "/entries"},
                                                 {"XDG_CONFIG_DIRS", dir + "/no-config-dirs"},
                                                 {"SYSTEMD_LOG_TARGET", "console"}});
    const std::string unit = ReadFile(out + "/app-mrxolbendifavq@autostart.service");
    ASSERT_FALSE(unit.empty()) << run.output << *text;
    const size_t start = unit.find("\nExecStart=");
    ASSERT_NE(start, std::string::npos) << unit;
    const size_t value = start + std::string_view("\nExecStart=").size();
    std::string_view line = std::string_view(unit).substr(value);
    const auto command = UnitCommand(line.substr(0, line.find('\n')));
    ASSERT_TRUE(command) << unit;
    // The program itself, or the launcher that runs it unchanged; hidden either way.
    std::vector<std::string> expected = {program, "-hh"};
    if (command->front() == "/usr/bin/nice") {
      expected.insert(expected.begin(), {"/usr/bin/nice", "-n", "0"});
    }
    EXPECT_EQ(*command, expected) << unit;
  }

  std::string dir;
};

// What is written for which path: each path an entry can name gets one, each other none; the
// installer refuses folders no shortcut can name, for the reason the entries give.
TEST_F(DesktopEntryTest, EntriesAreWrittenForEveryPathTheirReadersCanStart) {
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const PathCase& c = kCases[i];
    SCOPED_TRACE(c.label);
    const std::string program = InstallStandIn(i, c);
    const auto entries = Entries(program);
    EXPECT_EQ(entries[0].second.has_value(), c.shortcut);
    EXPECT_EQ(entries[1].second.has_value(), c.autostart);
    EXPECT_EQ(platform::ProblemNaming(program, platform::EntryUse::kShortcut) ==
                  platform::PathProblem::kNone,
              c.shortcut);
    // An entry read back names the program as it is.
    for (const auto& [use, text] : entries) {
      if (!text) continue;
      const auto read = platform::ReadDesktopEntry(*text);
      ASSERT_TRUE(read) << *text;
      EXPECT_EQ(read->program, program) << *text;
      EXPECT_EQ(read->icon, program + ".png") << *text;
    }
  }
}

TEST_F(DesktopEntryTest, EveryEntryPassesTheValidator) {
  gchar* validator = g_find_program_in_path("desktop-file-validate");
  if (validator == nullptr) GTEST_SKIP() << "desktop-file-validate is not installed";
  g_free(validator);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const PathCase& c = kCases[i];
    for (const auto& [use, text] : Entries(InstallStandIn(i, c))) {
      if (!text) continue;
      SCOPED_TRACE(std::string(c.label) + ", " + use);
      const RunResult run = RunProgram({"desktop-file-validate", SaveEntry(*text)});
      EXPECT_TRUE(run.ok) << run.output << *text;
    }
  }
}

TEST_F(DesktopEntryTest, GioLaunchStartsTheInstalledCopy) {
  gchar* gio = g_find_program_in_path("gio");
  if (gio == nullptr) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
  g_free(gio);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const PathCase& c = kCases[i];
    const std::string program = InstallStandIn(i, c);
    for (const auto& [use, text] : Entries(program)) {
      if (!text) continue;
      SCOPED_TRACE(std::string(c.label) + ", " + use);
      fs::remove(Marker());
      const RunResult run = RunProgram({"gio", "launch", SaveEntry(*text)});
      EXPECT_TRUE(run.ok) << run.output << *text;
      if (run.ok) {
        EXPECT_EQ(WaitForStart(), program) << *text;
      }
    }
  }
}

TEST_F(DesktopEntryTest, TheAutostartGeneratorMakesAServiceThatStartsTheInstalledCopy) {
  if (!fs::exists(kGenerator)) GTEST_SKIP() << kGenerator << " is not installed (systemd)";
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const PathCase& c = kCases[i];
    if (!c.autostart) continue;
    SCOPED_TRACE(c.label);
    const std::string program = InstallStandIn(i, c);
    ExpectTheGeneratedServiceStarts(program);
  }
}

}  // namespace
#endif  // _WIN32
