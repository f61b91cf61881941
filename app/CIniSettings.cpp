/*
 * Reads and writes the launcher's settings in one section of an ini file, whose path must be set
 * first. Loading takes one of two courses, chosen by the stored "start" key: later starts read the
 * identifiers back, while the first one derives them from the installer's name and stores them.
 * Writes that belong together are held in a batch, which ends with its scope. The data folder and
 * its account marker are static and don't depend on that path.
 */
#include "app/CIniSettings.h"

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "platform/Ascii.h"
#include "platform/FileReplace.h"
#include "platform/Folders.h"
#include "platform/IniStore.h"
#include "platform/InstallFiles.h"
#include "platform/Platform.h"

std::string CIniSettings::ReadString(std::string_view key, std::string_view fallback) const {
  // Unlike ReadInt, this withholds the fallback when there is no path. LoadLauncherSettings relies
  // on it: the hot key's text is then "" and gives -1, not the default 121.
  if (iniPath_.empty()) return "";
  return platform::ReadProfileString(iniPath_, kSection, key, fallback);
}

int CIniSettings::ReadInt(std::string_view key, int fallback) const {
  if (iniPath_.empty()) return fallback;
  return platform::ReadProfileInt(iniPath_, kSection, key, fallback);
}

bool CIniSettings::WriteString(std::string_view key, std::string_view text) const {
  if (iniPath_.empty()) return false;
  return platform::WriteProfileString(iniPath_, kSection, key, text);
}

bool CIniSettings::WriteInt(std::string_view key, int value) const {
  return WriteString(key, std::to_string(value));
}

std::pair<std::string, std::string> CIniSettings::SplitInstallerName(std::string_view fileName) {
  std::string_view stem = fileName;
  // The extension goes first, so an underscore after the last dot is not seen. Later underscores
  // stay in the second part: "12_34_5.exe" gives "12" and "34_5".
  if (const size_t dot = stem.rfind('.'); dot != std::string_view::npos) stem = stem.substr(0, dot);
  const size_t underscore = stem.find('_');
  if (underscore == std::string_view::npos) return {std::string(stem), ""};
  return {std::string(stem.substr(0, underscore)), std::string(stem.substr(underscore + 1))};
}

void CIniSettings::LoadLauncherSettings(LauncherSettings& s) const {
  const std::string hotKeyText = ReadString("hotkey", "121");
  s.hotKeyName = ReadString("hotName", "F10");
  s.closeType = iniPath_.empty() ? -1 : ReadInt("CloseType", 0);
  // ReadInt would answer 0 without a path, and 0 means "off", on which ApplyAutoStart removes the
  // entry. The -1 keeps "unknown" apart from "off".
  s.autoStart = iniPath_.empty() ? -1 : ReadInt("AutoStart", 0);
  s.hotKey = hotKeyText.empty() ? -1 : platform::LeadingInt32(hotKeyText);

  // The split must not run twice, because it overwrites its own input. "12345_678.exe" leaves
  // "678" under "filename"; splitting that again would make "678" the uid and empty the suid.
  if (!iniPath_.empty() && ReadInt("start", -1) == 1) {
    s.accessSuid = ReadString("filename", "");
    s.accessUid = ReadString("uid", "");
    return;
  }
  // First launcher start after installation: split the installer's name once and keep the
  // identifiers.
  std::string fileName = ReadString("filename", "");
  std::string uid;
  // With no stored name accessUid keeps the value the caller passed in, while an empty uid is
  // still written below.
  if (!fileName.empty()) {
    auto [u, suid] = SplitInstallerName(fileName);
    uid = std::move(u);
    fileName = std::move(suid);
    s.accessUid = uid;
  }
  ReadString("gid", "");
  s.accessSuid = fileName;
  // One run of writes: this thread reads each at once, and all of them reach the file in one
  // durable replace when the batch ends, instead of one per key.
  const platform::FlushBatch batch;
  WriteInt("start", 1);
  WriteString("filename", fileName);
  WriteString("uid", uid);
}

void CIniSettings::SaveLauncherSettings(const LauncherSettings& s, HWND launcher) const {
  {
    // The inner block ends the batch, and with it the file's replacement, before the hot key is
    // given up.
    const platform::FlushBatch batch;
    WriteInt("CloseType", s.closeType);
    WriteInt("AutoStart", s.autoStart);
    WriteString("hotkey", std::to_string(s.hotKey));
    WriteString("hotName", s.hotKeyName);
  }
  if (launcher != kNoWindow) platform::UnregisterHotKey(launcher, kBossKeyId);
}

void CIniSettings::CheckFirstRunDate() const {
  // The year doubles as the mark that a date was recorded: any value but 0 ends the call, so the
  // first date is never overwritten.
  if (iniPath_.empty() || ReadInt("nYear", 0) != 0) return;
  const platform::LocalTime now = platform::LocalNow();
  const platform::FlushBatch batch;
  WriteInt("nYear", now.year);
  WriteInt("nMouth", now.month);
  WriteInt("nDay", now.day);
}

std::string CIniSettings::GetDataFolder() {
  const std::string appData = platform::GetSpecialFolderPath(platform::SpecialFolder::kAppData);
  // An empty base would turn the path below into "/Ferrinwd/" in the root folder.
  if (appData.empty()) return "";
  // On a fresh account the data folder itself may not exist yet, so the whole path is made.
  const std::string folder = appData + "/Ferrinwd/";
  platform::CreateFolders(appData + "/Ferrinwd");
  return folder;
}

bool CIniSettings::MarkAccountRegistered() {
  const std::string folder = GetDataFolder();
  if (folder.empty()) return false;
  return platform::WriteProfileString(folder + "data.dat", "account", "reg", "1");
}
