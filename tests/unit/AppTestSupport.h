// Shared helpers of the application tests: a headless backend installed for the test, a
// temporary folder that plays the executable's folder, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Wnd.h"
#include "platform/headless/HeadlessBackend.h"

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mrvq-app-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    backend.modulePath = dir + "/mrxolbendifavq";
    backend.env = {{"HOME", dir + "/home"}};
    std::filesystem::create_directories(dir + "/home");
    backend.Install();
  }
  void TearDown() override {
    SetMainWindow(nullptr);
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

  platform::headless::HeadlessBackend backend;
  std::string dir;
};
