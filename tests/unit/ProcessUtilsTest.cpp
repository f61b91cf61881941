// Finding a running program by its executable's name.
#include "app/ProcessUtils.h"

#include <gtest/gtest.h>

#include "tests/unit/AppTestSupport.h"

namespace {

using ProcessUtilsTest = AppTest;

TEST_F(ProcessUtilsTest, MatchesTheWholeNameInAnyLetterCase) {
  backend.processes = std::vector<platform::ProcessEntry>{
      {1, "systemd"}, {40, ""}, {41, "MRXOLBENDIFAVQ"}, {42, "mrxolbendifavq-helper"}};
  EXPECT_TRUE(IsProcessRunning("mrxolbendifavq"));
  EXPECT_TRUE(IsProcessRunning("MrXolBendIfavq"));
  EXPECT_TRUE(IsProcessRunning("systemd"));  // the first process takes part like any other
  EXPECT_FALSE(IsProcessRunning("mrxolbendifav"));
  EXPECT_FALSE(IsProcessRunning("helper"));
  EXPECT_FALSE(IsProcessRunning(""));  // an unreadable executable never matches an empty name
}

TEST_F(ProcessUtilsTest, ExaminesAtMost1024Processes) {
  std::vector<platform::ProcessEntry> many;
  for (int pid = 1; pid <= 1100; ++pid) many.push_back({pid, "p" + std::to_string(pid)});
  backend.processes = many;
  EXPECT_TRUE(IsProcessRunning("p1024"));
  EXPECT_FALSE(IsProcessRunning("p1025"));
}

TEST_F(ProcessUtilsTest, UnlistableProcessesAnswerFalse) {
  backend.processes.reset();
  EXPECT_FALSE(IsProcessRunning("mrxolbendifavq"));
}

}  // namespace
