/*
 * Brings the log-in entry in line with the player's setting, but only for the installed copy.
 * ApplyAutoStart turns away unknown settings and copies run from elsewhere, then sets the Run
 * value on Windows or removes or rewrites a desktop entry on other systems. Both ways build the
 * program's path from the install folder and not from the path passed in, so a start through a
 * link still registers the real location. No state is kept: each call works the folders out again
 * from the environment lookup it gets.
 */
#include "app/AutoStart.h"

#include "install/InstallPlan.h"
#include "platform/Backend.h"
#include "platform/DesktopEntry.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/InstallFiles.h"
#include "platform/UserStore.h"

namespace autostart {
namespace {

constexpr unsigned kEntryMode = 0644;

std::string InstallFolder(const platform::EnvLookup& env) {
  return install::InstallFolderFor(
      platform::SpecialFolderPath(platform::SpecialFolder::kAppData, env));
}

}  // namespace

#ifndef _WIN32
std::string EntryPath(const platform::EnvLookup& env) {
  const std::string folder = platform::SpecialFolderPath(platform::SpecialFolder::kAutostart, env);
  // Without a folder the answer stays "", which ApplyAutoStart takes as failure; joining anyway
  // would name a file in the root folder.
  return folder.empty() ? "" : folder + "/" + kEntryName;
}

std::optional<std::string> EntryText(std::string_view program, std::string_view icon) {
  // The same entry as the shortcuts', with the hidden start on its command line.
  std::optional<std::string> text = platform::DesktopEntryText(
      {install::kDisplayName, std::string(program), {"-hh"}, std::string(icon)},
      platform::EntryUse::kAutostart);
  if (text) *text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}
#endif

bool IsInstalledCopy(const std::string& programPath, const platform::EnvLookup& env) {
  const std::string folder = InstallFolder(env);
  if (folder.empty() || programPath.empty()) return false;
  // Both paths are resolved before they are compared, so a link to the installed program counts as
  // that program. The test for "" keeps two paths that both resolve to nothing from passing as
  // equal.
  const std::string installed = platform::RealPath(folder + platform::kExecutableFileName);
  return !installed.empty() && installed == platform::RealPath(programPath);
}

Result ApplyAutoStart(int autoStart, const std::string& programPath,
                      const platform::EnvLookup& env) {
  // A setting of -1, which CIniSettings gives when it has no file, ends here, so an existing entry
  // is neither removed nor rewritten.
  if (autoStart != 0 && autoStart != 1) return Result::kLeft;
  if (!IsInstalledCopy(programPath, env)) return Result::kLeft;
#ifdef _WIN32
  return ApplyRunValue(autoStart, InstallFolder(env) + platform::kExecutableFileName,
                       platform::UserStorePath());
#else
  const std::string path = EntryPath(env);
  if (path.empty()) return Result::kFailed;
  const std::string folder = platform::SpecialFolderPath(platform::SpecialFolder::kAutostart, env);
  if (autoStart == 0) {
    switch (platform::RemoveFileInside(folder, path)) {
      case platform::RemoveResult::kRemoved:
        return Result::kRemoved;
      // Switching off what is already off is no failure: a second call with 0 finds no file and
      // answers kLeft.
      case platform::RemoveResult::kMissing:
        return Result::kLeft;
      default:
        return Result::kFailed;
    }
  }
  const std::string installFolder = InstallFolder(env);
  // Asked before any folder is made, so a refused path leaves nothing behind and gets its own
  // result; further down it could only end as the general kFailed.
  if (platform::ProblemNaming(installFolder + platform::kExecutableFileName,
                              platform::EntryUse::kAutostart) != platform::PathProblem::kNone) {
    return Result::kCannotName;
  }
  const std::optional<std::string> text = EntryText(installFolder + platform::kExecutableFileName,
                                                    installFolder + install::kIconFileName);
  if (!text || !platform::CreateFolders(folder)) return Result::kFailed;
  platform::ReplaceOptions options;
  options.mode = kEntryMode;
  options.flush = platform::Flush::kContentAndName;
  return platform::ReplaceFile(path, *text, options) ? Result::kWritten : Result::kFailed;
#endif
}

Result ApplyAutoStart(int autoStart, const std::string& programPath) {
  return ApplyAutoStart(autoStart, programPath,
                        [](const char* name) { return platform::CurrentBackend().GetEnv(name); });
}

}  // namespace autostart
