// The reference customer-service library against the demo portal: the four exports answering at
// once while the service holds its answers, the notice thread and its callback, notices kept for
// the chat page, the thread's quiet wait, TLS from the host setting, and a clean end at process
// exit. Each test runs in a process of its own, so each starts with a fresh library.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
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
  // A GET's body.
  std::string Get(const std::string& pathAndQuery) const {
    std::string body;
    CURL* easy = curl_easy_init();
    const std::string url = "http://" + host_ + pathAndQuery;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
          static_cast<std::string*>(u)->append(d, s * n);
          return s * n;
        });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return body;
  }
  // How many requests of `path` the portal has had.
  int Requests(const std::string& path) const {
    const std::string record = Get("/__requests?path=" + path);
    int n = 0;
    for (size_t at = 0; (at = record.find("\"seq\"", at)) != std::string::npos; ++at) ++n;
    return n;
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

template <class Pred>
bool Eventually(Pred done, std::chrono::seconds most = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::vector<std::string> Notices() {
  std::lock_guard lock(gNoticesMutex);
  return gNotices;
}

TEST(LumichatTest, ExportsAnswerWhileTheServiceHoldsItsAnswers) {
  // The service answers nothing until the test lets it.
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  std::vector<std::string> heads;
  loopback::Server held([&](const std::string& head) -> std::optional<std::string> {
    std::unique_lock lock(mutex);
    heads.push_back(head);
    released.wait(lock, [&] { return open; });
    return loopback::Response("1");
  });
  lumichat::Api& api = Library();
  const std::string host = "127.0.0.1:" + std::to_string(held.port());
  const std::string name = platform::ToCp936("勇者");
  EXPECT_TRUE(api.init(host.c_str(), "10000001", "VIPkefu", "42", "a", "317", "s", "3", "0", "cs"));
  EXPECT_TRUE(api.setacc("10000001", "VIPkefu", kPrefix.c_str(), "42"));
  EXPECT_FALSE(api.setacc("10000001", "VIPkefu", kPrefix.c_str(), "43"));  // not the player
  EXPECT_FALSE(api.setacc("10000002", "VIPkefu", kPrefix.c_str(), "42"));  // not the site
  // The chat page's address is formed from the host, the site and the player.
  EXPECT_EQ(
      std::string(api.setlnk("10000001", "VIPkefu", name.c_str(), kPrefix.c_str(), "42")),
      "http://" + host + "/kefu/chat/?site=10000001&group=VIPkefu&uid=42&name=%E5%8B%87%E8%80%85");
  api.ongetlok(&OnNotice);
  api.ongetlok(nullptr);
  {
    std::lock_guard lock(mutex);
    EXPECT_FALSE(open);
  }
  // Meanwhile the registration went out on the library's own thread (the notice request the
  // callback started may have reached the service first).
  EXPECT_TRUE(Eventually([&] {
    std::lock_guard lock(mutex);
    return std::ranges::any_of(heads, [](const std::string& head) {
      return head.rfind("GET /kefu/api/init?site=10000001&group=VIPkefu&uid=42&account=a", 0) == 0;
    });
  }));
  {
    std::lock_guard lock(mutex);
    open = true;
  }
  released.notify_all();

  // Texts not fit to be served are refused; setlnk then answers nothing.
  const char* refused[][3] = {
      {"", "10000001", "42"},           {"evil.example/x?", "10000001", "42"},
      {"a b", "10000001", "42"},        {"cs.example", "123", "42"},
      {"cs.example", "1000000x", "42"}, {"cs.example", "10000001", ""}};
  for (const auto& r : refused) {
    EXPECT_FALSE(api.init(r[0], r[1], "VIPkefu", r[2], "a", "317", "s", "3", "0", "cs")) << r[0];
  }
  EXPECT_FALSE(api.init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr));
}

TEST(LumichatTest, ServesTheChatAgainstThePortalAndKeepsNoticesForTheChatPage) {
  PortalProcess portal;
  ASSERT_FALSE(portal.host().empty());
  lumichat::Api& api = Library();
  const std::string server = platform::ToCp936("一区");
  ASSERT_TRUE(api.init(portal.host().c_str(), "10000001", "VIPkefu", "42", "tester01", "317",
                       server.c_str(), "3", "2", "cs"));
  ASSERT_TRUE(Eventually([&] { return portal.Requests("/kefu/api/init") == 1; }));
  // No callback yet: the library does not ask for notices.
  EXPECT_EQ(portal.Requests("/kefu/api/notice"), 0);

  api.ongetlok(&OnNotice);
  ASSERT_TRUE(portal.Control("/__notice?uid=42&text=%E6%96%B0%E6%B6%88%E6%81%AF"));
  ASSERT_TRUE(Eventually([] { return !Notices().empty(); }));
  EXPECT_EQ(
      Notices(),
      (std::vector<std::string>{"http://" + portal.host() +
                                "/kefu/chat/?site=10000001&group=VIPkefu&uid=42&name=tester01"}));
  // The notice stays for the chat page.
  EXPECT_NE(portal.Get("/kefu/api/pending?site=10000001&uid=42").find("新消息"), std::string::npos);

  // The library asked again at once, for a newer notice.
  ASSERT_TRUE(Eventually([&] { return portal.Requests("/kefu/api/notice") == 2; }));

  // Without a callback the library stops asking; a notice meanwhile waits at the service and is
  // announced once a callback is back.
  api.ongetlok(nullptr);
  const int asked = portal.Requests("/kefu/api/notice");
  ASSERT_TRUE(portal.Control("/__notice?uid=42&text=later"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Notices().size(), 1u);
  EXPECT_EQ(portal.Requests("/kefu/api/notice"), asked);
  api.ongetlok(&OnNotice);
  ASSERT_TRUE(Eventually([] { return Notices().size() == 2; }));
  EXPECT_NE(portal.Get("/kefu/api/pending?site=10000001&uid=42").find("later"), std::string::npos);
  // Announced once each: the library asks only for newer notices.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Notices().size(), 2u);
  // The service refused nobody: the player may chat.
  EXPECT_TRUE(api.setacc("10000001", "VIPkefu", kPrefix.c_str(), "42"));
}

// The voluntary and forced context switches of one thread of this process.
long Switches(const std::string& tid) {
  std::ifstream status("/proc/self/task/" + tid + "/status");
  long total = 0;
  std::string line;
  while (std::getline(status, line)) {
    if (line.find("ctxt_switches:") != std::string::npos) {
      total += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

std::set<std::string> Threads() {
  std::set<std::string> out;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] != '.') out.insert(e->d_name);
    }
    closedir(dir);
  }
  return out;
}

TEST(LumichatTest, TheThreadSleepsUntilTheServiceOrTheProgramHasSomething) {
  PortalProcess portal;
  ASSERT_FALSE(portal.host().empty());
  lumichat::Api& api = Library();
  const std::set<std::string> before = Threads();
  ASSERT_TRUE(api.init(portal.host().c_str(), "10000001", "VIPkefu", "42", "tester01", "317", "s",
                       "3", "2", "cs"));
  ASSERT_TRUE(Eventually([&] { return portal.Requests("/kefu/api/init") == 1; }));
  // The library's one thread, by its name (a sanitizer may start threads of its own meanwhile).
  std::vector<std::string> started;
  for (const std::string& t : Threads()) {
    std::ifstream comm("/proc/self/task/" + t + "/comm");
    std::string name;
    std::getline(comm, name);
    if (!before.contains(t) && name == "lumichat") started.push_back(t);
  }
  ASSERT_EQ(started.size(), 1u);
  const std::string worker = started[0];

  // Waiting on a notice request the service holds for 20 s: over 3 s the thread does not run.
  api.ongetlok(&OnNotice);
  ASSERT_TRUE(Eventually([&] { return portal.Requests("/kefu/api/notice") == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  long start = Switches(worker);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_LE(Switches(worker) - start, 1);

  // Without a callback it neither asks nor wakes.
  api.ongetlok(nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  start = Switches(worker);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_LE(Switches(worker) - start, 1);
  EXPECT_EQ(portal.Requests("/kefu/api/notice"), 1);
}

TEST(LumichatTest, AnHttpsHostSettingIsSpokenToOverTls) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string host = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  lumichat::Api& api = Library();
  ASSERT_TRUE(api.init(("https://" + host).c_str(), "10000001", "VIPkefu", "42", "a", "317", "s",
                       "3", "0", "cs"));
  EXPECT_EQ(std::string(api.setlnk("10000001", "VIPkefu", "n", kPrefix.c_str(), "42")),
            "https://" + host + "/kefu/chat/?site=10000001&group=VIPkefu&uid=42&name=n");
  // The registration opens with a TLS handshake record, never a plain request.
  const int peer = accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  unsigned char first = 0;
  EXPECT_EQ(recv(peer, &first, 1, 0), 1);
  EXPECT_EQ(first, 0x16);
  close(peer);
  close(listener);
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
