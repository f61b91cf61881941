// Start-up decisions: the command token, the delay, the installation check and the start mode.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/Startup.h"
#include "platform/CommandLine.h"

namespace {

struct PlanCase {
  const char* commandText;
  const char* token;
  int64_t delayMs;
  bool installCheck;
  int startMode;
};

TEST(StartupTest, PlansFromTheCommandText) {
  const PlanCase cases[] = {
      {"ns", "ns", 0, false, kStartNormal},
      {"   ns  ", "ns", 0, false, kStartNormal},
      {"\tns\r\n", "ns", 0, false, kStartNormal},
      {"\xE3\x80\x80ns\xC2\xA0", "ns", 0, false, kStartNormal},  // ideographic and no-break space
      {"NS", "NS", 0, true, kStartNormal},
      {"", "", 0, true, kStartNormal},
      {"-hh", "-hh", 0, true, kStartHidden},
      {"-HH", "-HH", 0, true, kStartNormal},
      {"/s", "/s", 0, true, kStartNormal},
      {"12", "12", 0, true, kStartNormal},
      // Exactly two arguments: token and minutes.
      {"ns 5", "ns", 300000, false, kStartNormal},
      {"ns abc", "ns", 0, false, kStartNormal},
      {"-hh 1", "-hh", 60000, true, kStartHidden},
      {"\"ns\" 2", "ns", 120000, false, kStartNormal},
      {"ns 3x", "ns", 180000, false, kStartNormal},
      // Three arguments: the whole trimmed text is the token.
      {"ns 5 6", "ns 5 6", 0, true, kStartNormal},
      // Out-of-range delays are not waited.
      {"ns -5", "ns", 0, false, kStartNormal},
      {"ns 71582", "ns", 71582LL * 60000, false, kStartNormal},
      {"ns 71583", "ns", 0, false, kStartNormal},
      {"ns 99999999999999999999", "ns", 0, false, kStartNormal},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.commandText);
    const StartupPlan plan = PlanStartup(c.commandText);
    EXPECT_EQ(plan.token, c.token);
    EXPECT_EQ(plan.delayMs, c.delayMs);
    EXPECT_EQ(plan.runInstallCheck, c.installCheck);
    EXPECT_EQ(plan.startMode, c.startMode);
  }
}

TEST(StartupTest, DelayReadsLeadingDigits) {
  const std::pair<const char*, int64_t> cases[] = {
      {"5", 5}, {"  7", 7}, {"+3", 3}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"-1", 0}, {"0", 0},
  };
  for (auto [text, minutes] : cases) EXPECT_EQ(DelayMinutes(text), minutes) << text;
}

// The command text the Windows entry hands to the start-up rules: the whole command line with
// the program's own name cut off.
TEST(StartupTest, CommandTextIsWhatFollowsTheProgramName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("C:\Users\玩家\AppData\Roaming\a b\mrxolbendifavq.exe" ns)", "ns"},
      {R"(C:\dl\98765_4321.exe /s)", "/s"},
      {"prog.exe \t -u  x ", "-u  x "},  // the rest as it is, trailing blanks too
      {R"("C:\a b\p.exe"ns)", ""},       // quotes toggle: the name runs on to a blank
      {R"("C:\a b\p.exe"x y)", "y"},
      {R"(C:\a"b c"d.exe -hh)", "-hh"},  // a quote inside an unquoted name
      {R"("C:\unclosed name -hh)", ""},
      {"prog.exe", ""},
      {"", ""},
      {"   leading", "leading"},  // an empty name, then the blanks after it
  };
  for (const auto& [line, rest] : cases) {
    EXPECT_EQ(platform::ArgumentsAfterProgram(line), rest) << line;
  }
}

}  // namespace
