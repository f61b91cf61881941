// The customer-service binding against stand-in libraries built with the tests: loading once
// from a path, the exports' arguments in code page 936, the replies as UTF-8, missing exports,
// files that are no library, and calls from two threads made one at a time.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Cp936.h"
#include "platform/FileNames.h"
#include "tests/unit/FakeServiceLibrary.h"
#include "ui/game/CServiceLibrary.h"

namespace fs = std::filesystem;

namespace {

// A notice callback for the library to hold; the tests here never have it called.
int32_t TakeNotice(const char*) {
  return 1;
}

class ServiceLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh folder of the system's temporary folder; the test's name and the clock keep it
    // apart from any other run's.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = (fs::temp_directory_path() /
           ("mrvq-lib-" + std::string(test->name()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
              .generic_string();
    ASSERT_TRUE(fs::create_directory(dir));
    CServiceLibrary::Instance().ForgetForTesting();
  }
  void TearDown() override {
    CServiceLibrary::Instance().ForgetForTesting();
    // On Windows a loaded library's file cannot go while the process runs (and the binding never
    // lets go of one): what cannot be removed stays in the temporary folder.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  CServiceLibrary& lib = CServiceLibrary::Instance();
  std::string dir;
};

const std::array<std::string, 7> kFields = {"玩家甲", "10086", "77", "f4", "f5", "f6", "f7"};

TEST_F(ServiceLibraryTest, ExportsGetTheirArgumentsInOrderAsCodePage936) {
  FakeLibrary fake(MRVQ_FAKE_LUMICHAT_FULL, dir);
  ASSERT_TRUE(lib.Load(fake.path));
  fake.Answer(true, true, "http://127.0.0.1:18650/kefu/chat?u=10086&名=甲");

  EXPECT_EQ(lib.Init("cs.example", "12345678", kFields), std::optional<bool>(true));
  EXPECT_EQ(lib.SetAccount("12345678", "10086"), std::optional<bool>(true));
  EXPECT_TRUE(lib.RegisterCallback(TakeNotice));
  EXPECT_EQ(lib.SetLink("12345678", "玩家甲", "10086"),
            std::optional<std::string>("http://127.0.0.1:18650/kefu/chat?u=10086&名=甲"));

  const std::string prefix = "\xD7\xC9\xD1\xAF\x2D";  // "咨询-"
  EXPECT_EQ(platform::ToCp936("咨询-"), prefix);
  const std::string player = platform::ToCp936("玩家甲");
  using V = std::vector<std::string>;
  EXPECT_EQ(fake.Calls(), (std::vector<V>{
                              V{"init", "cs.example", "12345678", "VIPkefu", "10086", "f5", "77",
                                "f6", "f4", "f7", "cs"},
                              V{"setacc", "12345678", "VIPkefu", prefix, "10086"},
                              V{"ongetlok"},
                              V{"setlnk", "12345678", "VIPkefu", player, prefix, "10086"},
                          }));
}

TEST_F(ServiceLibraryTest, AnswersAreTakenAsTheLibraryGivesThem) {
  FakeLibrary fake(MRVQ_FAKE_LUMICHAT_FULL, dir);
  ASSERT_TRUE(lib.Load(fake.path));
  fake.Answer(false, false, "bad \xFF\xC3 text");
  EXPECT_EQ(lib.Init("h", "s", kFields), std::optional<bool>(false));
  EXPECT_EQ(lib.SetAccount("s", "a"), std::optional<bool>(false));
  // The reply is decoded as UTF-8: bytes that belong to no character become U+FFFD.
  EXPECT_EQ(lib.SetLink("s", "p", "a"), std::optional<std::string>("bad \uFFFD\uFFFD text"));
  // Characters without a form in the code page reach the library as "?".
  lib.SetAccount("s", "😀é");
  EXPECT_EQ(fake.Calls().back().back(), "?" + platform::ToCp936("é"));
}

TEST_F(ServiceLibraryTest, TheLibraryIsLoadedOnceAndKept) {
  FakeLibrary first(MRVQ_FAKE_LUMICHAT_FULL, dir);
  ASSERT_TRUE(lib.Load(first.path));
  // Another file later changes nothing: the handle held is used.
  fs::create_directories(dir + "/other");
  FakeLibrary second(MRVQ_FAKE_LUMICHAT_NO_INIT, dir + "/other");
  EXPECT_TRUE(lib.Load(second.path));
  EXPECT_TRUE(lib.Init("h", "s", kFields).has_value());
  EXPECT_EQ(first.Calls().size(), 1u);
}

TEST_F(ServiceLibraryTest, NoLibraryLoadsFromAMissingFileOrOneThatIsNoLibrary) {
  const std::string path = dir + "/" + platform::kServiceLibraryName;
  EXPECT_FALSE(lib.Load(path));
  // Text, and the first bytes of a library of each system, cut short.
  for (const std::string& bytes : {std::string("this is not a library"),
                                   std::string("\x7F"
                                               "ELF\x02\x01\x01 truncated"),
                                   std::string("MZ\x90\0\x03\0 truncated", 15)}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(lib.Load(path));
  }
  EXPECT_FALSE(lib.Loaded());
  EXPECT_EQ(lib.Init("h", "s", kFields), std::nullopt);
  EXPECT_EQ(lib.SetAccount("s", "a"), std::nullopt);
  EXPECT_FALSE(lib.RegisterCallback(TakeNotice));
  EXPECT_EQ(lib.SetLink("s", "p", "a"), std::nullopt);
  // A library put in place later is loaded by the next attempt.
  FakeLibrary fake(MRVQ_FAKE_LUMICHAT_FULL, dir);
  EXPECT_TRUE(lib.Load(fake.path));
}

TEST_F(ServiceLibraryTest, MissingExportsAnswerNothing) {
  struct Case {
    const char* built;
    bool init, setacc, ongetlok, setlnk;
  } cases[] = {
      {MRVQ_FAKE_LUMICHAT_NO_INIT, false, true, true, true},
      {MRVQ_FAKE_LUMICHAT_NO_SETACC_ONGETLOK, true, false, false, true},
      {MRVQ_FAKE_LUMICHAT_NO_SETLNK, true, true, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.built);
    const std::string folder = dir + "/" + std::to_string(n++);
    fs::create_directories(folder);
    FakeLibrary fake(c.built, folder);
    lib.ForgetForTesting();
    ASSERT_TRUE(lib.Load(fake.path));
    EXPECT_EQ(lib.Init("h", "s", kFields).has_value(), c.init);
    EXPECT_EQ(lib.SetAccount("s", "a").has_value(), c.setacc);
    EXPECT_EQ(lib.RegisterCallback(TakeNotice), c.ongetlok);
    EXPECT_EQ(lib.SetLink("s", "p", "a").has_value(), c.setlnk);
  }
}

TEST_F(ServiceLibraryTest, ACallNeverWaitsForAnotherThreadsCall) {
  FakeLibrary fake(MRVQ_FAKE_LUMICHAT_FULL, dir);
  ASSERT_TRUE(lib.Load(fake.path));
  fake.Answer(true, true, "http://h/chat");
  fake.HoldSetAccount(20000);
  std::atomic<bool> slowDone{false};
  std::thread slow([&] {
    lib.SetAccount("s", "a");
    slowDone = true;
  });
  while (fake.Calls().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The other thread is inside "setacc"; this one's calls answer meanwhile.
  EXPECT_EQ(lib.SetLink("s", "p", "a"), "http://h/chat");
  EXPECT_TRUE(lib.RegisterCallback(TakeNotice));
  EXPECT_FALSE(slowDone);
  fake.Release();
  slow.join();
}

TEST(ServiceTextTest, RepliesAreDecodedAsUtf8) {
  struct {
    const char* in;
    std::string out;
  } cases[] = {
      {nullptr, ""},
      {"", ""},
      {"http://h/chat?名=甲", "http://h/chat?名=甲"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},                      // an overlong "/"
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"a\xE4\xB8", "a\uFFFD\uFFFD"},                    // cut short
      {"\xF0\x9F\x98\x80", "😀"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeServiceText(c.in), c.out) << (c.in != nullptr ? c.in : "(null)");
  }
}

}  // namespace
