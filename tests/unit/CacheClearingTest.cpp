// Cache clearing: the folder step on temporary trees (kept "desktop.ini" files, read-only and
// closed folders, links to outside, a file being written, folders mounted inside the cache in a
// private mount namespace), the folders it refuses, and both
// workers on the headless backend: the steps in order, the reports, and the game variant's flag
// on the virtual clock.
#ifdef _WIN32
#include <gtest/gtest.h>

// The folder step here is the POSIX walk (permission bits, mount namespaces, a forked writer)
// in a cache folder under the test's home; on Windows the cache folder is the shell's Internet
// cache, cleared by the Win32 walk and WinInet (tests/unit/win32/CacheClearingWin32Test.cpp).
#define MRVQ_LINUX_ONLY_TEST(name)                                                           \
  TEST(CacheClearingTest, name) {                                                            \
    GTEST_SKIP() << "the POSIX cache walk in a cache under the test's home; Windows clears " \
                    "the shell's Internet cache (win32/CacheClearingWin32Test.cpp)";         \
  }
MRVQ_LINUX_ONLY_TEST(DeletesEverythingButDesktopIniFilesAndTheirFolders)
MRVQ_LINUX_ONLY_TEST(NothingMountedInsideTheCacheIsCleared)
MRVQ_LINUX_ONLY_TEST(AFolderThatCannotBeOpenedIsReported)
MRVQ_LINUX_ONLY_TEST(OnlyARealFolderBelowTheHomeIsCleared)
MRVQ_LINUX_ONLY_TEST(AFileBeingWrittenIsDeletedAndItsWriterCarriesOn)
MRVQ_LINUX_ONLY_TEST(TheTrayRunsTheStepsInOrderOnceForEverySelection)
MRVQ_LINUX_ONLY_TEST(ACacheFolderThatIsALinkToTheHomeIsLeftAlone)
MRVQ_LINUX_ONLY_TEST(TheGameVariantClearsItsFlagOneSecondAfterTheFolderBeforeTheBox)
MRVQ_LINUX_ONLY_TEST(TheCaptionButtonClearsOnceAtATimeAndEndsTheBusyIndicator)
#else
#include "ui/launcher/CacheClearing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "platform/Browser.h"
#include "tests/unit/AppTestSupport.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"

namespace fs = std::filesystem;

namespace {

// The engine's caches of responses: memory and disk cache, the offline application cache and the
// pages' Cache storage. Nothing a page keeps for the player.
constexpr uint32_t kCaches = platform::kWebsiteMemoryCache | platform::kWebsiteDiskCache |
                             platform::kWebsiteOfflineAppCache | platform::kWebsiteDomCache;

class CacheClearingTest : public LauncherTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    cache = dir + "/home/.cache/mrxolbendifavq";
    outside = dir + "/outside";
    fs::create_directories(cache);
    fs::create_directories(outside + "/dir");
    WriteFile(outside + "/secret.txt", "keep me");
    WriteFile(outside + "/dir/inner", "keep me too");
  }
  void TearDown() override {
    // Workers still running hold on to nothing of the test, but they use the backend: a tray
    // worker until its report, the game window's until it lets go of the state it shares.
    for (int i = 0; i < 5000 && !WorkersDone(); ++i) {
      backend.Advance(100);
      backend.RunPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(WorkersDone());
    if (launcher) {
      if (launcher->gameWindow.get() != nullptr) {
        backend.messageBoxAnswers = {IDOK};
        launcher->PostMessage(kMsgLeaveGame);
        backend.RunPending();
      }
      for (int i = 0; i < 5000 && GameWorkersRunning(); ++i) {
        backend.Advance(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      launcher.reset();
    }
    // Folders the test closed must open again for the clean-up.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (e.is_directory() && !e.is_symlink()) ::chmod(e.path().c_str(), 0700);
    }
    AppTest::TearDown();
  }

  void File(const std::string& relative, const std::string& text = "x") {
    fs::create_directories(fs::path(cache + "/" + relative).parent_path());
    WriteFile(cache + "/" + relative, text);
  }
  // Every path left under the cache folder, relative to it; links are not followed.
  // A worker may be deleting meanwhile: what goes during the listing simply is not listed.
  std::set<std::string> Left() const {
    std::set<std::string> left;
    std::error_code ec;
    fs::recursive_directory_iterator it(cache, ec), end;
    while (!ec && it != end) {
      left.insert(it->path().lexically_relative(cache).string());
      it.increment(ec);
    }
    return left;
  }
  int Reports() const {
    int n = 0;
    for (const auto& m : backend.messageBoxes) {
      if (m.text == "清除缓存成功" && m.caption == "清除提示" && m.type == MB_OK && m.modeless &&
          m.owner == kNoWindow) {
        ++n;
      }
    }
    return n;
  }
  // "清除缓存" from the tray menu: a worker whose last act is posting its report, the one
  // message it posts (tests that use it open no game window, whose workers post too).
  void ClearFromTray() {
    launcher->SendMessage(WM_COMMAND, kCmdClearCache);
    ++trayWorkers_;
  }
  bool WorkersDone() { return backend.WorkerPosts() >= trayWorkers_ && !GameWorkersRunning(); }
  void StartLauncher() {
    WriteFile(IniPath(), "[mrvq]\nstart=1\n");
    launcher = std::make_unique<CMainWnd>(-1);
    SetMainWindow(launcher.get());
    launcher->ShowWindow(SW_SHOW);
    backend.RunPending();
  }

  std::string cache;
  std::string outside;
  int trayWorkers_ = 0;
};

TEST_F(CacheClearingTest, DeletesEverythingButDesktopIniFilesAndTheirFolders) {
  File("desktop.ini", "[.ShellClassInfo]");
  File("DESKTOP.INI");
  File("a.txt");
  File("desktop.ini.bak");
  File("sub1/Desktop.Ini");
  File("sub1/x.bin");
  File("sub2/z");
  File("sub2/deep/y");
  File("sub2/deep/deeper/desktop.INI");
  File("gone/one/two/f");
  File("ro.txt");
  ::chmod((cache + "/ro.txt").c_str(), 0444);
  File("rodir/f");
  File("rodir/inner/g");
  ::chmod((cache + "/rodir/inner").c_str(), 0555);
  ::chmod((cache + "/rodir").c_str(), 0555);
  File("closed/f");
  ::chmod((cache + "/closed").c_str(), 0);
  fs::create_symlink(outside + "/secret.txt", cache + "/link-file");
  fs::create_symlink(outside + "/dir", cache + "/link-dir");
  fs::create_directories(cache + "/sub3");
  fs::create_symlink("..", cache + "/sub3/up");
  fs::create_symlink(outside + "/missing", cache + "/dangling");
  ASSERT_EQ(::mkfifo((cache + "/fifo").c_str(), 0600), 0);
  fs::create_directories(cache + "/empty");

  ASSERT_TRUE(DeleteFolderContents(cache));

  EXPECT_EQ(Left(), (std::set<std::string>{"desktop.ini", "DESKTOP.INI", "sub1", "sub1/Desktop.Ini",
                                           "sub2", "sub2/deep", "sub2/deep/deeper",
                                           "sub2/deep/deeper/desktop.INI"}));
  EXPECT_EQ(ReadFile(cache + "/desktop.ini"), "[.ShellClassInfo]");
  // What links pointed at is untouched.
  EXPECT_EQ(ReadFile(outside + "/secret.txt"), "keep me");
  EXPECT_EQ(ReadFile(outside + "/dir/inner"), "keep me too");
  EXPECT_TRUE(fs::is_directory(cache));
}

// Runs `body` in a child process of its own user and mount namespace, as `unshare -rm` makes
// them (or, where no user namespace can be made, a mount namespace alone if the process may
// make one): the child may mount there, and its mounts go when it ends. The child's exit
// status is the answer; "" when the namespace was made, else why it could not be.
std::string InPrivateMountNamespace(const std::function<int()>& body, int* status) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return std::string("pipe: ") + std::strerror(errno);
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  const pid_t pid = ::fork();
  if (pid < 0) return std::string("fork: ") + std::strerror(errno);
  if (pid == 0) {
    ::close(pipeFds[0]);
    auto fail = [&](const std::string& step) {
      const std::string why = step + ": " + std::strerror(errno);
      (void)!::write(pipeFds[1], why.data(), why.size());
      ::_exit(0);
    };
    auto writeTo = [&](const char* path, const std::string& text) {
      const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
      if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        fail(std::string("write ") + path);
      }
      ::close(fd);
    };
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
      writeTo("/proc/self/setgroups", "deny");
      writeTo("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      writeTo("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    } else if (::unshare(CLONE_NEWNS) != 0) {
      // A user namespace needs a single-threaded caller, which a child of a program under
      // ThreadSanitizer is not; a privileged one still gets a mount namespace of its own.
      fail("unshare");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("make private");
    ::close(pipeFds[1]);
    ::_exit(body());
  }
  ::close(pipeFds[1]);
  std::string why;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) why.append(buffer, n);
  ::close(pipeFds[0]);
  if (::waitpid(pid, status, 0) != pid) return std::string("waitpid: ") + std::strerror(errno);
  return why;
}

// A bind mount of a folder of the same file system shares the cache's device number; another
// file system does not. Neither one's contents nor its mount point go, the cache's own files do.
TEST_F(CacheClearingTest, NothingMountedInsideTheCacheIsCleared) {
  File("a.txt");
  File("sub/b.txt");
  fs::create_directories(cache + "/bind");
  fs::create_directories(cache + "/tmpfs");
  fs::create_directories(outside + "/keep");
  WriteFile(outside + "/precious", "keep me");
  WriteFile(outside + "/keep/inner", "keep me too");
  // Exit codes of the child: 0 done, 10 a mount failed, 11 the folder was refused, 12 what the
  // other file system holds went.
  const auto clear = [&]() -> int {
    if (::mount(outside.c_str(), (cache + "/bind").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount("tmpfs", (cache + "/tmpfs").c_str(), "tmpfs", 0, nullptr) != 0) {
      return 10;
    }
    WriteFile(cache + "/tmpfs/kept", "on tmpfs");
    if (!DeleteFolderContents(cache)) return 11;
    if (ReadFile(cache + "/tmpfs/kept") != "on tmpfs") return 12;
    return 0;
  };
  int status = 0;
  const std::string why = InPrivateMountNamespace(clear, &status);
  if (!why.empty()) GTEST_SKIP() << "no private mount namespace: " << why;
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(outside + "/precious"), "keep me");
  EXPECT_EQ(ReadFile(outside + "/keep/inner"), "keep me too");
  EXPECT_EQ(Left(), (std::set<std::string>{"bind", "tmpfs"}));
}

TEST_F(CacheClearingTest, AFolderThatCannotBeOpenedIsReported) {
  EXPECT_FALSE(DeleteFolderContents(dir + "/no-such-folder"));
  EXPECT_FALSE(DeleteFolderContents(""));
  EXPECT_FALSE(DeleteFolderContents("relative"));
  fs::create_symlink(cache, dir + "/cache-link");
  EXPECT_FALSE(DeleteFolderContents(dir + "/cache-link"));
}

TEST_F(CacheClearingTest, OnlyARealFolderBelowTheHomeIsCleared) {
  const std::string home = dir + "/home";
  fs::create_directories(dir + "/real-parent/cache");
  fs::create_symlink(dir + "/real-parent", dir + "/linked-parent");
  fs::create_symlink(cache, dir + "/cache-link");
  fs::create_symlink(home, dir + "/home-link");
  WriteFile(dir + "/plain-file", "");
  struct Case {
    const char* name;
    std::string folder;
    std::optional<std::string> expected;
  };
  const std::string realCache = fs::canonical(cache).string();
  const Case cases[] = {
      {"the cache folder", cache, realCache},
      {"with a trailing slash", cache + "/", realCache},
      {"through a linked parent", dir + "/linked-parent/cache",
       fs::canonical(dir + "/real-parent/cache").string()},
      {"empty", "", std::nullopt},
      {"relative", "home/.cache", std::nullopt},
      {"the root", "/", std::nullopt},
      {"the root, spelled long", "/tmp/..", std::nullopt},
      {"the home folder", home, std::nullopt},
      {"the home folder through ..", cache + "/../..", std::nullopt},
      {"the home folder through a link", dir + "/home-link", std::nullopt},
      {"above the home folder", dir, std::nullopt},
      {"the cache folder as a link", dir + "/cache-link", std::nullopt},
      {"a file", dir + "/plain-file", std::nullopt},
      {"missing", dir + "/missing", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CacheFolderToClear(c.folder, home), c.expected) << c.name;
  }
}

TEST_F(CacheClearingTest, AFileBeingWrittenIsDeletedAndItsWriterCarriesOn) {
  const std::string path = cache + "/growing.bin";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::atomic<int> writes{0};
  std::thread writer([&] {
    char block[4096] = {};
    while (!stop) {
      if (::write(fd, block, sizeof block) != static_cast<ssize_t>(sizeof block)) ++failures;
      ++writes;
    }
  });
  while (writes < 10) std::this_thread::yield();
  ASSERT_TRUE(DeleteFolderContents(cache));
  EXPECT_FALSE(fs::exists(path));
  const int before = writes;
  while (writes < before + 10) std::this_thread::yield();
  stop = true;
  writer.join();
  ::close(fd);
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(Left().empty());
}

TEST_F(CacheClearingTest, TheTrayRunsTheStepsInOrderOnceForEverySelection) {
  StartLauncher();
  File("WebKitCache/Version 16/Records/abc");
  File("desktop.ini");
  ClearFromTray();
  ClearFromTray();
  ASSERT_TRUE(WaitFor([&] { return WorkersDone(); }));
  backend.RunPending();
  // Two selections, two workers, two boxes, none of which holds up a window.
  EXPECT_EQ(Reports(), 2);
  EXPECT_EQ(backend.messageBoxes.size(), 2u);
  EXPECT_EQ(Left(), std::set<std::string>{"desktop.ini"});
  EXPECT_EQ(backend.WebTrims(), 2);
  // Each worker: the engine's memory caches first (giving memory back), then its caches of
  // responses.
  std::multiset<uint32_t> clears;
  for (uint32_t kinds : backend.WebsiteDataClears()) clears.insert(kinds);
  EXPECT_EQ(clears, (std::multiset<uint32_t>{platform::kWebsiteMemoryCache,
                                             platform::kWebsiteMemoryCache, kCaches, kCaches}));
  // The player's data is never cleared, whichever worker runs.
  for (uint32_t kinds : backend.WebsiteDataClears()) {
    for (uint32_t kept : {platform::kWebsiteCookies, platform::kWebsiteLocalStorage,
                          platform::kWebsiteSessionStorage, platform::kWebsiteIndexedDb,
                          platform::kWebsiteServiceWorkers, platform::kWebsiteHsts}) {
      EXPECT_EQ(kinds & kept, 0u) << "kinds " << kinds << " clear " << kept;
    }
  }
  EXPECT_TRUE(launcher->IsWindowVisible());
}

TEST_F(CacheClearingTest, ACacheFolderThatIsALinkToTheHomeIsLeftAlone) {
  fs::remove_all(cache);
  fs::create_symlink(dir + "/home", cache);
  WriteFile(dir + "/home/notes.txt", "mine");
  StartLauncher();
  ClearFromTray();
  ASSERT_TRUE(WaitFor([&] { return WorkersDone(); }));
  backend.RunPending();
  EXPECT_EQ(ReadFile(dir + "/home/notes.txt"), "mine");
  EXPECT_TRUE(fs::is_symlink(cache));
  // The other steps ran, in their order, and the player hears the same report.
  EXPECT_EQ(backend.WebsiteDataClears(),
            (std::vector<uint32_t>{platform::kWebsiteMemoryCache, kCaches}));
  EXPECT_EQ(Reports(), 1);
}

TEST_F(CacheClearingTest, TheGameVariantClearsItsFlagOneSecondAfterTheFolderBeforeTheBox) {
  File("a/b/c");
  auto state = std::make_shared<GameWorkerState>(kNoWindow);
  state->clearingCache = 1;
  StartGameClearCacheWorker(state);
  // The worker waits on the virtual clock once the folder step is done.
  ASSERT_TRUE(WaitFor([&] { return backend.SleepingWorkers() == 1; }));
  EXPECT_TRUE(Left().empty());
  EXPECT_EQ(state->clearingCache, 1);
  backend.Advance(999);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(backend.SleepingWorkers(), 1);
  EXPECT_EQ(state->clearingCache, 1);
  EXPECT_EQ(Reports(), 0);
  backend.Advance(1);
  // The worker lets go of the state it shares with the window once it is done.
  ASSERT_TRUE(WaitFor([&] { return state.use_count() == 1; }));
  EXPECT_EQ(state->clearingCache, 0);
  backend.RunPending();
  EXPECT_EQ(Reports(), 1);
}

TEST_F(CacheClearingTest, TheCaptionButtonClearsOnceAtATimeAndEndsTheBusyIndicator) {
  StartLauncher();
  launcher->gameMaximized = 0;
  launcher->gameUrl = "http://127.0.0.1:18650/game/play/?server=3";
  launcher->SendMessage(kMsgOpenGame);
  backend.RunPending();
  CSlignGame* game = launcher->gameWindow.get();
  ASSERT_NE(game, nullptr);
  gameWorkers_ = game->WorkerState();
  File("f");
  const RECT button = game->clearCacheButton;
  const POINT at{button.left + 10, button.top + 10};
  backend.MouseMove(game->GetSafeHwnd(), at);
  backend.Click(game->GetSafeHwnd(), at);
  EXPECT_EQ(game->WorkerState()->clearingCache, 1);
  // A second click while it runs starts nothing: one report and one worker's engine calls.
  backend.MouseMove(game->GetSafeHwnd(), at);
  backend.Click(game->GetSafeHwnd(), at);
  ASSERT_TRUE(WaitFor([&] { return Left().empty(); }));
  for (int i = 0; i < 5000 && (Reports() < 1 || GameWorkersRunning()); ++i) {
    backend.Advance(40);
    backend.RunPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  backend.RunPending();
  EXPECT_EQ(game->WorkerState()->clearingCache, 0);
  EXPECT_EQ(game->BusyFrame(), -1);
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(backend.WebsiteDataClears().size(), 2u);
}

}  // namespace
#endif  // _WIN32
