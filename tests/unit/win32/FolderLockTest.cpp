// The folder lock on Windows is a named mutex of the folder's final path: every spelling of one
// folder (another letter case, "\" for "/") is the same lock, and another folder's is not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/FileReplace.h"
#include "tests/unit/TestPaths.h"

namespace platform {
namespace {

TEST(Win32FolderLockTest, EverySpellingOfAFolderIsOneLock) {
  const std::string folder = testpaths::MakeTempFolder("lock-");
  ASSERT_FALSE(folder.empty());
  std::filesystem::create_directory(testpaths::P(folder + "/sub"));
  std::string spelling = folder;
  for (char& c : spelling) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '/') c = '\\';
  }
  {
    std::optional<FolderLock> first(std::in_place, folder);
    ASSERT_TRUE(first->Held());
    // Another folder's lock is free meanwhile.
    std::thread([&] { EXPECT_TRUE(FolderLock(folder + "/sub").Held()); }).join();
    std::atomic<bool> taken = false;
    std::thread second([&] {
      const FolderLock lock(spelling);
      taken = lock.Held();
    });
    // The other spelling waits for the first holder (a wait that ends early is the fault).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(taken);
    first.reset();
    second.join();
    EXPECT_TRUE(taken);
  }
  std::filesystem::remove_all(testpaths::P(folder));
}

}  // namespace
}  // namespace platform
