// The reference customer-service library against the demo portal: the four exports, the notice
// thread and its callback, a missing service, and a clean end at process exit.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Cp936.h"
#include "tests/plugin/LumichatApi.h"
#include "tests/support/LoopbackServer.h"

extern char** environ;

namespace {

// The demo portal as a child process on a free port.
class PortalProcess {
 public:
  PortalProcess() {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {LUMICHAT_PORTAL, "--port", "0", nullptr};
    if (posix_spawn(&pid_, LUMICHAT_PORTAL, &actions, nullptr, const_cast<char**>(argv), environ) !=
        0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) line += c;
    close(out[0]);
    const std::string prefix = "portal listening on http://";
    if (line.rfind(prefix, 0) == 0)
      host_ = line.substr(prefix.size(), line.size() - prefix.size() - 1);
  }
  ~PortalProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& host() const { return host_; }

  // A control request (POST with no body).
  bool Control(const std::string& pathAndQuery) const {
    CURL* easy = curl_easy_init();
    const std::string url = "http://" + host_ + pathAndQuery;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
    const bool ok = curl_easy_perform(easy) == CURLE_OK;
    curl_easy_cleanup(easy);
    return ok;
  }

 private:
  pid_t pid_ = -1;
  std::string host_;
};

std::mutex gNoticesMutex;
std::vector<std::string> gNotices;

int32_t OnNotice(const char* text) {
  std::lock_guard lock(gNoticesMutex);
  gNotices.emplace_back(text);
  return 1;
}

lumichat::Api& Library() {
  static lumichat::Api api;
  static const bool loaded = api.Load(LUMICHAT_LIBRARY);
  EXPECT_TRUE(loaded) << dlerror();
  return api;
}

const std::string kPrefix = platform::ToCp936("咨询-");

TEST(LumichatTest, AMissingServiceFailsAtOnceAndQuietly) {
  lumichat::Api& api = Library();
  const std::string host = "127.0.0.1:" + std::to_string(loopback::ClosedPort());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(
      api.init(host.c_str(), "10000001", "VIPkefu", "42", "a", "317", "s", "3", "0", "cs"));
  EXPECT_FALSE(api.setacc("10000001", "VIPkefu", kPrefix.c_str(), "42"));
  EXPECT_STREQ(api.setlnk("10000001", "VIPkefu", "n", kPrefix.c_str(), "42"), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // Hostile or empty texts are refused without a request.
  EXPECT_FALSE(api.init("", "10000001", "VIPkefu", "42", "a", "317", "s", "3", "0", "cs"));
  EXPECT_FALSE(api.init("evil.example/x?", "1", "g", "42", "a", "317", "s", "3", "0", "cs"));
  EXPECT_FALSE(api.init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr));
}

TEST(LumichatTest, ASilentServiceAnswersWithinItsTimeLimit) {
  loopback::Server silent([](const std::string&) { return std::nullopt; });
  lumichat::Api& api = Library();
  const std::string host = "127.0.0.1:" + std::to_string(silent.port());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(
      api.init(host.c_str(), "10000001", "VIPkefu", "42", "a", "317", "s", "3", "0", "cs"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST(LumichatTest, ServesTheChatAgainstThePortal) {
  PortalProcess portal;
  ASSERT_FALSE(portal.host().empty());
  lumichat::Api& api = Library();
  const std::string server = platform::ToCp936("一区");
  const std::string name = platform::ToCp936("勇者");

  EXPECT_FALSE(api.init(portal.host().c_str(), "123", "VIPkefu", "42", "tester01", "317",
                        server.c_str(), "3", "2", "cs"));
  EXPECT_FALSE(api.setacc("123", "VIPkefu", kPrefix.c_str(), "42"));
  ASSERT_TRUE(api.init(portal.host().c_str(), "10000001", "VIPkefu", "42", "tester01", "317",
                       server.c_str(), "3", "2", "cs"));
  EXPECT_TRUE(api.setacc("10000001", "VIPkefu", kPrefix.c_str(), "42"));
  EXPECT_FALSE(api.setacc("10000001", "VIPkefu", kPrefix.c_str(), "43"));  // never registered
  EXPECT_EQ(std::string(api.setlnk("10000001", "VIPkefu", name.c_str(), kPrefix.c_str(), "42")),
            "http://" + portal.host() +
                "/kefu/chat/?site=10000001&group=VIPkefu&uid=42&name=%E5%8B%87%E8%80%85");

  api.ongetlok(&OnNotice);
  ASSERT_TRUE(portal.Control("/__notice?uid=42&text=%E6%96%B0%E6%B6%88%E6%81%AF"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<std::string> notices;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(gNoticesMutex);
      notices = gNotices;
    }
    if (!notices.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "http://" + portal.host() +
                            "/kefu/chat/?site=10000001&group=VIPkefu&uid=42&name=tester01&notice="
                            "%E6%96%B0%E6%B6%88%E6%81%AF");
  // Without a callback a notice goes nowhere.
  api.ongetlok(nullptr);
  ASSERT_TRUE(portal.Control("/__notice?uid=42&text=later"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::lock_guard lock(gNoticesMutex);
  EXPECT_EQ(gNotices.size(), 1u);
}

TEST(LumichatTest, TheNoticeThreadEndsWithTheProcess) {
  PortalProcess portal;
  ASSERT_FALSE(portal.host().empty());
  pid_t pid;
  const char* argv[] = {LUMICHAT_EXIT_PROBE, LUMICHAT_LIBRARY, portal.host().c_str(), nullptr};
  ASSERT_EQ(
      posix_spawn(&pid, LUMICHAT_EXIT_PROBE, nullptr, nullptr, const_cast<char**>(argv), environ),
      0);
  // The thread waits on a request the portal holds for 20 s; the exit must not.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the process did not end";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
