// The application tests' fixtures: AppTest, the headless backend of HeadlessTest plus a temporary
// folder that plays the running executable's folder (static.ini lies there) with a home inside
// it; LauncherTest, which also starts the launcher as the program does.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Resources.h"
#include "tests/unit/HeadlessFixture.h"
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

class AppTest : public headless_test::HeadlessTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mrvq-app-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    backend.modulePath = dir + "/mrxolbendifavq";
    backend.env = {{"HOME", dir + "/home"}};
    std::filesystem::create_directories(dir + "/home");
    HeadlessTest::SetUp();
  }
  void TearDown() override {
    HeadlessTest::TearDown();
    std::filesystem::remove_all(dir);
  }

  std::string IniPath() const { return dir + "/static.ini"; }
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

  std::unique_ptr<CMainWnd> launcher;
};
