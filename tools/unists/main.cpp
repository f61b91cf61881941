// The uninstaller. It lies in the install folder beside the manifest the installation wrote,
// asks once whether to remove the product, removes what the manifest lists (and only where an
// installation writes), then itself, and says when it is done.
//
//   unists            ask, remove, report in message boxes
//   unists --quiet    remove without asking; reports go to standard error
//
// Exit codes: 0 removed, 1 no installation found, 2 the program is running, 3 declined,
// 4 something could not be removed, 64 bad arguments.
#include <cstdio>
#include <string>
#include <string_view>

#include "install/InstallPlan.h"
#include "install/Uninstaller.h"
#include "platform/FileNames.h"
#include "tools/unists/System.h"

namespace {

constexpr int kExitRemoved = 0;
constexpr int kExitNoInstallation = 1;
constexpr int kExitProgramRunning = 2;
constexpr int kExitDeclined = 3;
constexpr int kExitIncomplete = 4;
constexpr int kExitUsage = 64;

class Reporter {
 public:
  explicit Reporter(bool quiet) : quiet_(quiet) {}

  // False when questions and reports cannot be shown (no display).
  bool Open(int* argc, char*** argv) { return quiet_ || unists::OpenMessageBoxes(argc, argv); }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }

  bool Ask(const std::string& question) {
    if (quiet_) return true;
    return unists::ShowMessageBox(question, caption_, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  void Tell(const std::string& text, UINT icon) {
    if (quiet_) {
      std::fprintf(stderr, "unists: %s\n", text.c_str());
      return;
    }
    unists::ShowMessageBox(text, caption_, MB_OK | icon);
  }

 private:
  bool quiet_;
  std::string caption_ = "卸载";
};

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--quiet" || arg == "-q") {
      quiet = true;
    } else {
      std::fprintf(stderr, "usage: %s [--quiet]\n", argv[0]);
      return kExitUsage;
    }
  }
  Reporter reporter(quiet);
  if (!reporter.Open(&argc, &argv)) {
    std::fprintf(stderr,
                 "unists: cannot open a display to ask; run it with --quiet to remove "
                 "the program without asking.\n");
    return kExitNoInstallation;
  }

  const std::string self = unists::SelfPath();
  const install::UninstallFolders folders = install::UninstallFoldersFor(self, unists::Env);
  const auto manifest = install::IsInstallFolder(folders.installFolder)
                            ? install::ReadInstalledManifest(folders.installFolder)
                            : std::nullopt;
  if (!manifest) {
    reporter.Tell("找不到安装信息，无法卸载。", MB_ICONERROR);
    return kExitNoInstallation;
  }
  const std::string product =
      install::ManifestName(*manifest, UNIST_PRODUCT, install::kProductName);
  reporter.SetCaption("卸载" + product);
  if (!reporter.Ask("确定要卸载" + product + "吗？")) return kExitDeclined;

  if (unists::ProgramRunning(
          install::ManifestName(*manifest, UNIST_EXENAME, platform::kExecutableName))) {
    reporter.Tell(product + "正在运行，请先退出" + product + "再卸载。", MB_ICONWARNING);
    return kExitProgramRunning;
  }

  const std::string selfInFolder = folders.installFolder + "/" + install::FileNameOf(self);
  const install::UninstallReport report =
      install::RunUninstall(*manifest, folders, selfInFolder, unists::RemoveSelf);
  if (quiet) {
    for (const std::string& item : report.refused)
      std::fprintf(stderr, "unists: left alone: %s\n", item.c_str());
  }
  if (!report.failed.empty()) {
    std::string text = product + "没有完全卸载，以下项目无法删除：";
    for (const std::string& item : report.failed) text += "\n" + item;
    reporter.Tell(text, MB_ICONWARNING);
    return kExitIncomplete;
  }
  reporter.Tell(product + "已成功卸载。", MB_ICONINFORMATION);
  return kExitRemoved;
}
