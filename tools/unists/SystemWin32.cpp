// The uninstaller on Windows: MessageBoxW, the module's own path, the system backend's process
// list.
#include <memory>

#include "app/ProcessUtils.h"
#include "platform/Platform.h"
#include "platform/SystemBackend.h"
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

}  // namespace unists
