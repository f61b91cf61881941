// Installing the program's fontconfig file: where it goes, who may write there, and the
// environment variable that points at it.
#ifdef _WIN32
#include <gtest/gtest.h>

// The fontconfig file that maps the skin's Chinese face names is Linux's; on Windows GDI+ finds the
// faces by name (tests/unit/win32/SkinTextWin32Test.cpp).
TEST(FontAliasesTest, OnlyOnLinux) {
  GTEST_SKIP() << "fontconfig is Linux's; Windows' GDI+ finds the skin's faces by name";
}
#else
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/FontConfig.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the process environment when FontAliasFolder is called directly; the folder lambda
// empties and refills it before each call, so no case inherits another's values.
std::map<std::string, std::string> gEnv;
// A name missing from gEnv gives nullopt, which keeps an unset variable distinct from one set to
// an empty string.
std::optional<std::string> FakeEnv(const char* name) {
  auto it = gEnv.find(name);
  return it == gEnv.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// Gives each test a temporary folder and a process environment without the four variables listed
// in SetUp, because InstallFontAliases changes the real environment. A test sets just the
// variables it needs, and TearDown puts the former values back.
class FontAliasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mrvq-fonts-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and is copied
    // to dir only afterwards.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME", "FONTCONFIG_FILE"}) {
      const char* v = std::getenv(name);
      // The value is copied before unsetenv, which may invalidate the pointer from getenv. A
      // nullopt records that the variable was unset, so that TearDown unsets it again instead of
      // leaving it empty.
      saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    // Fontconfig reads FONTCONFIG_FILE once, on first use: leaving ours set would hand later
    // tests a file that no longer exists.
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    fs::remove_all(dir);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // lstat reports on a link itself, not on its target. A path that cannot be examined gives 0, so
  // a check that bits are absent needs another check that the file exists.
  static unsigned Mode(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
  }
  static std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }

  // Bytes points into this string without copying it, so it has to stay alive and unchanged while
  // the returned bytes are in use.
  const std::string conf = "<fontconfig><!-- test --></fontconfig>\n";
  platform::ResourceBytes Bytes() const {
    return {reinterpret_cast<const unsigned char*>(conf.data()), conf.size()};
  }
  std::string dir;

 private:
  std::map<std::string, std::optional<std::string> > saved_;
};

TEST_F(FontAliasesTest, WritesIntoAPrivateFolderOfTheRuntimeDirAndPointsFontconfigThere) {
  const std::string runtime = dir + "/run";
  fs::create_directory(runtime);
  ::chmod(runtime.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("HOME", (dir + "/home").c_str(), 1);

  ASSERT_TRUE(platform::InstallFontAliases(Bytes()));
  const std::string path = runtime + "/mrxolbendifavq/fonts.conf";
  EXPECT_EQ(Env("FONTCONFIG_FILE"), path);
  EXPECT_EQ(Read(path), conf);
  EXPECT_EQ(Mode(runtime + "/mrxolbendifavq"), 0700u);
  // Group and others get no permission at all, while the owner's bits are left open: 0600 & 077 is
  // 0, but 0644 & 077 would be 044.
  EXPECT_EQ(Mode(path) & 077, 0u);
  // Again over the old file: replaced, no temporary left behind.
  ASSERT_TRUE(platform::InstallFontAliases(Bytes()));
  EXPECT_EQ(
      std::distance(fs::directory_iterator(runtime + "/mrxolbendifavq"), fs::directory_iterator()),
      1);
}

TEST_F(FontAliasesTest, FallsBackToTheCacheWhenTheRuntimeDirIsUnusable) {
  // A null argument leaves its variable unset, so each call states the whole environment that
  // FontAliasFolder sees.
  const auto folder = [](const char* runtime, const char* cache, const char* home) {
    gEnv.clear();
    if (runtime) gEnv["XDG_RUNTIME_DIR"] = runtime;
    if (cache) gEnv["XDG_CACHE_HOME"] = cache;
    if (home) gEnv["HOME"] = home;
    return platform::FontAliasFolder(FakeEnv);
  };
  const std::string open = dir + "/open";
  fs::create_directory(open);
  ::chmod(open.c_str(), 0755);
  // The runtime folder exists but has mode 0755, not 0700, so it is passed over in favour of the
  // cache.
  EXPECT_EQ(folder(open.c_str(), "/c", "/h"), "/c/mrxolbendifavq-fonts");
  EXPECT_EQ(folder(nullptr, nullptr, "/h"), "/h/.cache/mrxolbendifavq-fonts");
  // Relative paths are ignored for both variables, which leaves the .cache folder under HOME.
  EXPECT_EQ(folder("relative", "relative", "/h"), "/h/.cache/mrxolbendifavq-fonts");
  // With no variable to go by, the result is an empty string.
  EXPECT_EQ(folder(nullptr, nullptr, nullptr), "");

  // For real: the cache folder is made 0700, parents included.
  ::setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  ASSERT_TRUE(platform::InstallFontAliases(Bytes()));
  EXPECT_EQ(Env("FONTCONFIG_FILE"), dir + "/cache/mrxolbendifavq-fonts/fonts.conf");
  EXPECT_EQ(Mode(dir + "/cache/mrxolbendifavq-fonts"), 0700u);
}

// SetUp has unset XDG_RUNTIME_DIR and HOME, so the cache folder is the one candidate here and a
// refusal cannot be hidden by a fallback to another place.
TEST_F(FontAliasesTest, RefusesFoldersOthersCouldSwapAndLeavesTheEnvironmentAlone) {
  ::setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  fs::create_directory(dir + "/cache");
  // A link in place of the folder.
  fs::create_directory(dir + "/elsewhere");
  ::chmod((dir + "/elsewhere").c_str(), 0700);
  // The link's target is itself a 0700 folder, so the refusal has to come from the link and not
  // from the permissions behind it.
  fs::create_directory_symlink(dir + "/elsewhere", dir + "/cache/mrxolbendifavq-fonts");
  EXPECT_FALSE(platform::InstallFontAliases(Bytes()));
  EXPECT_EQ(Env("FONTCONFIG_FILE"), std::nullopt);
  EXPECT_FALSE(fs::exists(dir + "/elsewhere/fonts.conf"));

  // A folder others may write to.
  fs::remove(dir + "/cache/mrxolbendifavq-fonts");
  // The remove above took away the link and not its target; a real folder now takes its place, so
  // that the mode alone decides.
  fs::create_directory(dir + "/cache/mrxolbendifavq-fonts");
  ::chmod((dir + "/cache/mrxolbendifavq-fonts").c_str(), 0777);
  EXPECT_FALSE(platform::InstallFontAliases(Bytes()));
  EXPECT_EQ(Env("FONTCONFIG_FILE"), std::nullopt);

  // Nothing to write.
  ::chmod((dir + "/cache/mrxolbendifavq-fonts").c_str(), 0700);
  EXPECT_FALSE(platform::InstallFontAliases({}));
  // The same folder accepts real content, which shows that the refusal just before was due to the
  // empty bytes.
  EXPECT_TRUE(platform::InstallFontAliases(Bytes()));
}

}  // namespace
#endif  // _WIN32
