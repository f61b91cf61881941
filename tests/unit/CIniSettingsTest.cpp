// The settings store over static.ini: the first-start split of the installer's name, defaults,
// saving, the first-run date and the registration marker.
#include "app/CIniSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/HostSettings.h"
#include "platform/IniStore.h"
#include "platform/Platform.h"
#include "tests/unit/AppTestSupport.h"

namespace {

// The part after the last dot is dropped first, and what remains is split at its first underscore,
// so "a_b_c.exe" gives "a" and "b_c". The order matters for "ab.c_d": cutting at the dot leaves
// "ab", with no underscore to split at, and the second part is empty.
TEST(SplitInstallerNameTest, SplitsTheStemAtTheFirstUnderscore) {
  const struct {
    const char* name;
    const char* uid;
    const char* suid;
  } cases[] = {
      {"12345_678.exe", "12345", "678"},
      {"a_b_c.exe", "a", "b_c"},
      {"setup.exe", "setup", ""},
      {"ab.c_d", "ab", ""},  // the only dot comes before the underscore
      {"12345_678", "12345", "678"},
      {"x.y_z.exe", "x.y", "z"},
      {"", "", ""},
      {"_9.exe", "", "9"},
  };
  for (const auto& c : cases) {
    auto [uid, suid] = CIniSettings::SplitInstallerName(c.name);
    EXPECT_EQ(uid, c.uid) << c.name;
    EXPECT_EQ(suid, c.suid) << c.name;
  }
}

class CIniSettingsTest : public AppTest {
 protected:
  // Each call builds a new object on the same path, which stands in for a restart: a value that a
  // second Store() sees has to come from the file, not from the members of the first.
  CIniSettings Store() {
    CIniSettings ini;
    ini.SetPath(IniPath());
    return ini;
  }
};

TEST_F(CIniSettingsTest, FirstStartSplitsTheInstallerNameOnce) {
  // start=0 marks a start that has not split the name yet. The split then reuses the filename key
  // for the second identifier, so 12345_678.exe becomes 678 there.
  WriteFile(IniPath(), "[mrvq]\ninner=1\nuid=\nstart=0\ngid=317\nfilename=12345_678.exe\n");
  LauncherSettings s;
  Store().LoadLauncherSettings(s);
  EXPECT_EQ(s.accessUid, "12345");
  EXPECT_EQ(s.accessSuid, "678");
  CIniSettings ini = Store();
  // The fallbacks -1 and "?" differ from every expected value, so a missing key fails the check
  // instead of passing by default.
  EXPECT_EQ(ini.ReadInt("start", -1), 1);
  EXPECT_EQ(ini.ReadString("filename", "?"), "678");
  EXPECT_EQ(ini.ReadString("uid", "?"), "12345");

  // Later starts read the identifiers back without splitting again.
  LauncherSettings again;
  // A second split would show here: the stored "678" has no underscore, so it would give "678" as
  // the first identifier and "" as the second.
  Store().LoadLauncherSettings(again);
  EXPECT_EQ(again.accessUid, "12345");
  EXPECT_EQ(again.accessSuid, "678");
  EXPECT_EQ(Store().ReadString("filename", "?"), "678");
}

// The identifiers the access page receives are the same at the first start, which splits the
// installer's name, and at every later start, which reads back what the first one stored: blanks
// at the ends and quotes around a part survive the round through the file.
TEST_F(CIniSettingsTest, FirstAndLaterStartsGiveTheSameIdentifiers) {
  const struct {
    const char* fileName;
    const char* uid;
    const char* suid;
  } cases[] = {
      {"1_\"x\"", "1", "\"x\""},
      {" 1_2 .exe", " 1", "2 "},
      {"'a'_'b'.exe", "'a'", "'b'"},
      {"\t7_8\t", "\t7", "8\t"},
  };
  for (const auto& c : cases) {
    // Without the old file there is no start key, so every case begins as a first start.
    std::filesystem::remove(IniPath());
    // The platform's own writer stores the name, so outer blanks and quotes are put in the file in
    // the form its reader expects.
    ASSERT_TRUE(platform::WriteProfileString(IniPath(), "mrvq", "filename", c.fileName));
    LauncherSettings first;
    Store().LoadLauncherSettings(first);
    EXPECT_EQ(first.accessUid, c.uid) << c.fileName;
    EXPECT_EQ(first.accessSuid, c.suid) << c.fileName;
    LauncherSettings later;
    Store().LoadLauncherSettings(later);
    EXPECT_EQ(later.accessUid, c.uid) << c.fileName;
    EXPECT_EQ(later.accessSuid, c.suid) << c.fileName;
  }
}

// A missing file counts as a first start too. The hot key falls back to 121 (0x79, F10), and the
// exact file text also fixes the order in which the keys are written.
TEST_F(CIniSettingsTest, FirstStartWithoutFileNameWritesEmptyIdentifiers) {
  LauncherSettings s;
  Store().LoadLauncherSettings(s);
  EXPECT_EQ(s.accessUid, "");
  EXPECT_EQ(s.accessSuid, "");
  EXPECT_EQ(s.hotKey, 121);
  EXPECT_EQ(s.hotKeyName, "F10");
  EXPECT_EQ(s.closeType, 0);
  EXPECT_EQ(s.autoStart, 0);
  EXPECT_EQ(ReadFile(IniPath()), "[mrvq]\nstart=1\nfilename=\nuid=\n");
}

TEST_F(CIniSettingsTest, ReadsTheStoredSettings) {
  // start=1 keeps the first-start split out of these cases. A hot key holds its modifiers above
  // the low 16 bits: 131193 is 0x20079, Ctrl (2) with F10 (0x79). Section and key names match in
  // any case, and a number ends at its first non-digit, so 12abc reads as 12.
  const struct {
    const char* file;
    int hotKey;
    int closeType;
  } cases[] = {
      {"[mrvq]\nhotkey=\nstart=1\n", -1, 0},  // present but empty: no boss key
      {"[mrvq]\nhotkey=131193\nCloseType=1\nstart=1\n", 131193, 1},  // Ctrl+F10
      {"[MRVQ]\nHOTKEY=122\ncloseType=2\nstart=1\n", 122, 2},
      {"[mrvq]\nhotkey=12abc\nstart=1\n", 12, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(IniPath(), c.file);
    LauncherSettings s;
    Store().LoadLauncherSettings(s);
    EXPECT_EQ(s.hotKey, c.hotKey);
    EXPECT_EQ(s.closeType, c.closeType);
  }
}

TEST_F(CIniSettingsTest, WithoutPathReadsNothingAndWritesNothing) {
  CIniSettings ini;
  // With no path the caller's default is not used either: the result is empty, not "F10".
  EXPECT_EQ(ini.ReadString("hotName", "F10"), "");
  EXPECT_FALSE(ini.WriteString("x", "1"));
  LauncherSettings s;
  ini.LoadLauncherSettings(s);
  EXPECT_EQ(s.closeType, -1);
  EXPECT_EQ(s.autoStart, -1);
  EXPECT_EQ(s.hotKey, -1);  // the hotkey text reads as empty
  ini.CheckFirstRunDate();
  EXPECT_FALSE(platform::FileExists(IniPath()));
}

TEST_F(CIniSettingsTest, SaveWritesTheSettingsAndReleasesTheBossKey) {
  const HWND launcher{77};
  // The key registered beforehand is plain F10, while the saved one is Ctrl+F9 (0x20078, 131192 in
  // the file). The list must end up empty, so saving releases the old key and does not register
  // the new one.
  backend.hotKeys.push_back({launcher, kBossKeyId, 0, 0x79});
  LauncherSettings s;
  s.closeType = 1;
  s.autoStart = 1;
  s.hotKey = 0x20078;
  s.hotKeyName = "Ctrl + F9";
  Store().SaveLauncherSettings(s, launcher);
  EXPECT_EQ(ReadFile(IniPath()),
            "[mrvq]\nCloseType=1\nAutoStart=1\nhotkey=131192\nhotName=Ctrl + F9\n");
  EXPECT_TRUE(backend.hotKeys.empty());
}

TEST_F(CIniSettingsTest, ValueWithLineBreakCannotAddAKey) {
  WriteFile(IniPath(), "[mrvq]\nhotName=F10\n");
  // Written as it stands, the text after the break would become a CloseType line of its own. The
  // whole write is refused, not cut at the break, so the old value stays.
  EXPECT_FALSE(Store().WriteString("hotName", "F9\nCloseType=1"));
  EXPECT_EQ(ReadFile(IniPath()), "[mrvq]\nhotName=F10\n");
}

TEST_F(CIniSettingsTest, FirstRunDateIsRecordedOnce) {
  backend.startTime = {2027, 2, 3, 10, 0, 0};
  Store().CheckFirstRunDate();
  CIniSettings ini = Store();
  EXPECT_EQ(ini.ReadInt("nYear", 0), 2027);
  EXPECT_EQ(ini.ReadInt("nMouth", 0), 2);
  EXPECT_EQ(ini.ReadInt("nDay", 0), 3);
  // Forty days from 3 February 2027 is 15 March, so a second recording would change both month and
  // day. LL is needed because the product, 3,456,000,000 ms, does not fit a 32-bit int.
  backend.Advance(40LL * 24 * 3600 * 1000);
  Store().CheckFirstRunDate();
  EXPECT_EQ(ini.ReadInt("nMouth", 0), 2);
  EXPECT_EQ(ini.ReadInt("nDay", 0), 3);
}

TEST_F(CIniSettingsTest, MarkAccountRegisteredCreatesTheDataFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "the data folder is the shell's known folder of roaming application data on "
                  "Windows, which a test cannot move into a home of its own (tests running side by "
                  "side would share the real one)";
#endif
  // A fresh account: not even the data folder exists yet.
  backend.env["XDG_DATA_HOME"] = dir + "/home/.local/share";
  ASSERT_TRUE(CIniSettings::MarkAccountRegistered());
  // The folder is returned with its closing slash, so a file name can be appended directly.
  EXPECT_EQ(CIniSettings::GetDataFolder(), dir + "/home/.local/share/Ferrinwd/");
  EXPECT_EQ(ReadFile(dir + "/home/.local/share/Ferrinwd/data.dat"), "[account]\nreg=1\n");
}

TEST(HostSettingsTest, AcceptsHostsAndPortsOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"example.com", true},
      {"127.0.0.1:18650", true},
      {"[::1]:8080", true},
      {"[::1]", true},
      {"game-site.example", true},
      {"", false},
      {"a.com:0", false},
      {"a.com:65536", false},
      {"a.com/x", false},
      {"evil.com@a.com", false},
      {"a.com:80x", false},
      {".a.com", false},
      {"a..com", false},
      {"[::1", false},
      {"a b", false},
  };
  for (auto [host, valid] : cases) EXPECT_EQ(IsValidHost(host), valid) << host;
  // The accepted value has eight digits; the other two fail on length and on a letter in the last
  // place.
  EXPECT_TRUE(IsValidServiceSite("10000001"));
  EXPECT_FALSE(IsValidServiceSite("1000000"));
  EXPECT_FALSE(IsValidServiceSite("1000000a"));
}

TEST_F(CIniSettingsTest, HostKeysOverrideTheBuildDefaults) {
  WriteFile(IniPath(),
            "[mrvq]\nPortalHost=portal.example:8443\nPayHost=bad/host\n"
            "ServiceSite=12345678\n");
  const HostSettings h = LoadHostSettings(Store());
  EXPECT_EQ(h.portalHost, "portal.example:8443");
  // A value that fails the host check (here for its slash) gives way to the default, just as the
  // absent gameHost key does. Comparing with DefaultHostSettings() keeps the test independent of
  // the values built in.
  EXPECT_EQ(h.payHost, DefaultHostSettings().payHost);
  EXPECT_EQ(h.serviceSite, "12345678");
  EXPECT_EQ(h.gameHost, DefaultHostSettings().gameHost);
}

}  // namespace
