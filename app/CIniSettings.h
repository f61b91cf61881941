// The settings store over "static.ini" beside the executable, section "mrvq", and the marker
// file of registered accounts.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/Win.h"

// The user's settings as the launcher holds them between loading at creation and saving at exit.
struct LauncherSettings {
  int hotKey = -1;         // bits 0-15 virtual key, bits 16-23 HOTKEYF_* flags; -1: none
  std::string hotKeyName;  // the boss key's display name
  int closeType = -1;      // 1 hide to tray, 2 exit, 0 never chosen (exit); -1 no file known
  int autoStart = -1;      // 0 or 1; -1 no file known
  std::string accessUid;   // user identifier for the access page
  std::string accessSuid;  // second identifier for the access page
};

// The boss key's hot-key id.
inline constexpr int kBossKeyId = 1224;

class CIniSettings {
 public:
  static constexpr const char* kSection = "mrvq";

  void SetPath(std::string path) { iniPath_ = std::move(path); }
  const std::string& Path() const { return iniPath_; }

  // With no path: "" (not the default). Values are cut to 259 characters.
  std::string ReadString(std::string_view key, std::string_view fallback) const;
  // With no path: the default.
  int ReadInt(std::string_view key, int fallback) const;
  // Nothing happens without a path. A value that cannot be stored as one line (a line break) is
  // refused and the file stays as it was; false then and when the write fails.
  bool WriteString(std::string_view key, std::string_view text) const;
  bool WriteInt(std::string_view key, int value) const;

  // Fills the launcher's settings; on the first start after installation it splits the
  // installer's file name into the identifiers and records them.
  void LoadLauncherSettings(LauncherSettings& settings) const;
  // Writes the settings back and unregisters the boss key of `launcher`.
  void SaveLauncherSettings(const LauncherSettings& settings, HWND launcher) const;
  // Records today's date once ("nYear", "nMouth", "nDay").
  void CheckFirstRunDate() const;

  // "12345_678.exe" -> {"12345", "678"}: the stem (name up to its last ".") split at its first
  // "_"; without "_" the whole stem is the uid and the suid is empty.
  static std::pair<std::string, std::string> SplitInstallerName(std::string_view fileName);

  // Writes [account] reg=1 into "data.dat" in the data folder.
  static bool MarkAccountRegistered();
  // The application-data folder followed by "/Ferrinwd/", created if missing; "" when the
  // environment names no home folder.
  static std::string GetDataFolder();

 private:
  std::string iniPath_;
};
