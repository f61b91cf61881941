// The application tests' fixtures: AppTest, the headless backend of HeadlessTest plus a temporary
// folder that plays the running executable's folder (static.ini lies there) with a home inside
// it; LauncherTest, which also starts the launcher as the program does.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/Resources.h"
#ifdef _WIN32
#include "tests/support/win32/WinTestSupport.h"
#endif
#include "tests/unit/HeadlessFixture.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"

// Puts a resource of the program in place for one test and puts back what was there before.
class ResourceSwap {
 public:
  ResourceSwap(const char* type, int id)
      : type_(type), id_(id), saved_(platform::FindResource(type, id)) {}
  ~ResourceSwap() { Set(saved_); }
  void Set(platform::ResourceBytes bytes) {
    if (bytes.empty()) {
      platform::UnregisterResource(type_, id_);
    } else {
      platform::RegisterResource(type_, id_, bytes);
    }
  }

 private:
  const char* type_;
  int id_;
  platform::ResourceBytes saved_;
};

// A new folder of its own for one test, "" when none could be made.
inline std::string MakeTestFolder() {
#ifdef _WIN32
  // MinGW's runtime has no mkdtemp: a folder of a fresh random name in the temporary folder.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("mrvq-app-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) return path.generic_string();
  }
  return "";
#else
  char pattern[] = "/tmp/mrvq-app-XXXXXX";
  return ::mkdtemp(pattern) != nullptr ? pattern : "";
#endif
}

// Makes a symbolic link at `link` to the file or folder `target`; false where the system cannot
// make one that its own calls see as a link (Wine 8 makes a Unix link, which Windows calls do not
// see as a reparse point).
inline bool MakeSymbolicLink(const std::string& target, const std::string& link) {
#ifdef _WIN32
  return wintest::MakeSymbolicLink(
             target, link,
             wintest::IsReparsePoint(target) || std::filesystem::is_directory(target)) &&
         wintest::IsReparsePoint(link);
#else
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  return !error;
#endif
}
#define MRVQ_LINK_OR_SKIP(target, link)                                                  \
  if (!MakeSymbolicLink(target, link)) {                                                 \
    GTEST_SKIP() << "this system makes no symbolic link the program's calls see as one"; \
  }

class AppTest : public headless_test::HeadlessTest {
 protected:
  void SetUp() override {
    dir = MakeTestFolder();
    ASSERT_FALSE(dir.empty());
    backend.modulePath = dir + "/mrxolbendifavq";
    backend.env = {{"HOME", dir + "/home"}};
    std::filesystem::create_directories(dir + "/home");
    HeadlessTest::SetUp();
  }
  void TearDown() override {
    HeadlessTest::TearDown();
#ifdef _WIN32
    // A customer-service library the game window loaded stays loaded (the binding never frees
    // it on Windows), and Windows keeps a loaded library's file and folder: what remains goes
    // with the temporary folder.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
#else
    std::filesystem::remove_all(dir);
#endif
  }

  std::string IniPath() const {
    return dir + "/static.ini";
  }
  // Waits (in real time) until `done` holds, running the queue meanwhile so the workers' posts
  // arrive; false after about five seconds.
  template <class Pred>
  bool WaitFor(Pred done) {
    for (int i = 0; i < 5000; ++i) {
      backend.RunPending();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir;
};

class LauncherTest : public AppTest {
 protected:
  // Starts the launcher the way start-up does: with static.ini holding `ini` (nullptr keeps the
  // file the test wrote), created in start mode `mode`, made the main window and shown unless
  // the start is hidden; then the messages its creation posted are run.
  void StartLauncher(const char* ini = "[mrvq]\nstart=1\n", int mode = -1) {
    if (ini != nullptr) WriteFile(IniPath(), ini);
    launcher = std::make_unique<CMainWnd>(mode);
    SetMainWindow(launcher.get());
    if (mode != 1) launcher->ShowWindow(SW_SHOW);
    backend.RunPending();
  }
  void TearDown() override {
    launcher.reset();
    AppTest::TearDown();
  }

  // True while a worker of the game window watched last still runs: the window (while it is open)
  // and its workers are the only holders of the state they share.
  bool GameWorkersRunning() {
    const std::shared_ptr<GameWorkerState> state = gameWorkers_.lock();
    if (!state) return false;
    return state.use_count() > 1 + (launcher && launcher->gameWindow ? 1 : 0);
  }

  std::unique_ptr<CMainWnd> launcher;
  std::weak_ptr<GameWorkerState> gameWorkers_;
};
