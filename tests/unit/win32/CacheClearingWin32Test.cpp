// The cache folder step of cache clearing on Windows: what is deleted, what stays (desktop.ini
// files and their folders), read-only files, and the folders the clearing refuses. Links inside
// the folder are made with Win32 in FolderLinksTest. (The Linux descent, with its mounts and
// permissions, is tested in CacheClearingTest.)
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Posix.h"
#include "ui/launcher/CacheClearing.h"

namespace fs = std::filesystem;

namespace {

// UTF-8 paths in and out (C++20's u8string holds char8_t).
std::string U8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}
std::string GenericU8(const fs::path& p) {
  const std::u8string s = p.generic_u8string();
  return std::string(s.begin(), s.end());
}

class CacheFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           fs::u8path("mrvq-cache-玩家-" +
                      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    cache = root / "cache";
    fs::create_directories(cache);
  }
  void TearDown() override {
    std::error_code ignored;
    // Read-only files left behind would stop remove_all.
    for (const auto& e : fs::recursive_directory_iterator(root, ignored)) {
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(root, ignored);
  }
  void Put(const std::string& name) {
    const fs::path p = cache / fs::u8path(name);
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  bool Has(const std::string& name) const { return fs::exists(cache / fs::u8path(name)); }

  fs::path root, cache;
};

TEST_F(CacheFolderTest, EverythingGoesButDesktopIniAndTheFoldersThatKeepOne) {
  Put("a.dat");
  Put("图片/b.png");
  Put("deep/er/still/c.js");
  Put("desktop.ini");
  Put("Content.IE5/DESKTOP.INI");
  Put("Content.IE5/X1/Desktop.ini");
  Put("Content.IE5/X1/page.htm");
  Put("Content.IE5/X2/page.htm");
  Put("readonly/r.txt");
  fs::permissions(cache / "readonly/r.txt", fs::perms::owner_write, fs::perm_options::remove);
  fs::permissions(cache / "readonly", fs::perms::owner_write, fs::perm_options::remove);

  EXPECT_TRUE(DeleteFolderContents(U8(cache)));
  EXPECT_TRUE(fs::is_directory(cache));
  for (const char* gone :
       {"a.dat", "图片", "deep", "Content.IE5/X1/page.htm", "Content.IE5/X2", "readonly"}) {
    EXPECT_FALSE(Has(gone)) << gone;
  }
  for (const char* kept :
       {"desktop.ini", "Content.IE5/DESKTOP.INI", "Content.IE5/X1/Desktop.ini"}) {
    EXPECT_TRUE(Has(kept)) << kept;
  }
  EXPECT_FALSE(DeleteFolderContents(U8(root / "missing")));
}

TEST_F(CacheFolderTest, OnlyAPlainFolderBelowTheProfileIsCleared) {
  const std::string profile = platform::posix::GetEnv("USERPROFILE").value_or("");
  ASSERT_FALSE(profile.empty());
  std::ofstream(root / "file.txt") << "x";
  const struct {
    const char* what;
    std::string folder;
  } refused[] = {
      {"empty", ""},
      {"relative", "cache"},
      {"a drive's root", "C:\\"},
      {"a drive's root with a slash", "C:/"},
      {"missing", U8(root / "missing")},
      {"a file", U8(root / "file.txt")},
      {"the profile", profile},
      {"above the profile", U8(fs::u8path(profile).parent_path())},
      {"the home passed", U8(root)},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(CacheFolderToClear(c.folder, U8(root)), std::nullopt) << c.what;
  }
  // The path comes back whole, with Windows' separators, "." and ".." resolved.
  const std::string given = GenericU8(root) + "/./cache/../cache/";
  EXPECT_EQ(CacheFolderToClear(given, ""), std::optional<std::string>(U8(cache)));
}

}  // namespace
