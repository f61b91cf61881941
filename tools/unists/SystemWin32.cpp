// The uninstaller on Windows: MessageBoxW, the module's own path, the system backend's process
// list.
#include <memory>

#include "app/ProcessUtils.h"
#include "platform/Platform.h"
#include "platform/SystemBackend.h"
#include "platform/win32/api/Files.h"
#include "platform/win32/api/Shell.h"
#include "tools/unists/System.h"

namespace unists {
namespace {

// The process list and the environment come from the system backend; message boxes need no
// window of the program's, so no display backend is made.
platform::Backend& Backend() {
  static const std::unique_ptr<platform::Backend> backend = [] {
    std::unique_ptr<platform::Backend> b = platform::CreateSystemBackend();
    platform::SetBackend(b.get());
    return b;
  }();
  return *backend;
}

}  // namespace

bool OpenMessageBoxes(int*, char***) {
  return true;
}

int ShowMessageBox(const std::string& text, const std::string& caption, UINT style) {
  return w32::MessageBoxNoOwner(text, caption, style);
}

std::string SelfPath() {
  std::string path = w32::ModuleFileName();
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::optional<std::string> Env(const char* name) {
  return Backend().GetEnv(name);
}

bool ProgramRunning(const std::string& baseName) {
  Backend();
  return IsProcessRunning(baseName + ".exe") == TRUE;
}

// Of the sound ways to take a running program's file away, moving it aside is the one that needs
// no second process: a running image can be renamed on its volume, so it leaves the install
// folder at once, the folder can go in the same run and the exit code tells the whole outcome.
// A copy started from the temporary folder would have to hand the work over and end before the
// result is known, and would itself be left there; a helper that waits for this process would
// need a program of its own. What stays is one file under a fresh name in the user's temporary
// folder, which the system's clean-up of that folder takes.
platform::RemoveResult RemoveSelf(const std::string& root, const std::string& path) {
  (void)root;  // the caller has checked that `path` lies in the install folder
  if (!platform::FileExists(path)) return platform::RemoveResult::kMissing;
  return w32::MoveToTempFolder(path).empty() ? platform::RemoveResult::kFailed
                                             : platform::RemoveResult::kRemoved;
}

}  // namespace unists
