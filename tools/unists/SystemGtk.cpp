// The uninstaller on Linux: GTK message boxes, /proc for processes.
#include <cstdlib>
#include <memory>

#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "platform/Posix.h"
#include "platform/gtk/GtkBackend.h"
#include "tools/unists/System.h"

namespace unists {
namespace {

// Owns the backend; SetBackend gets only a raw pointer, so the object has to outlive every use
// made through it.
std::unique_ptr<platform::Backend> gBackend;

}  // namespace

bool OpenMessageBoxes(int* argc, char*** argv) {
  gBackend = platform::gtk::CreateBackend(argc, argv);
  // On failure nothing is registered with the platform layer.
  if (!gBackend) return false;
  platform::SetBackend(gBackend.get());
  return true;
}

int ShowMessageBox(const std::string& text, const std::string& caption, UINT style) {
  return platform::MessageBox(kNoWindow, text, caption, style);
}

std::string SelfPath() {
  return platform::posix::ExecutablePath();
}

std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable gives nullopt, one set to nothing gives an empty string.
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// By the same rule the installation uses before starting the program.
bool ProgramRunning(const std::string& baseName) {
  const auto processes = platform::posix::ListProcesses(1024);
  // A process list that cannot be obtained gives the same answer as no match.
  if (!processes) return false;
  for (const platform::ProcessEntry& p : *processes) {
    // Entries without an executable name are passed over, so an empty baseName matches none of
    // them. ASCII case is ignored.
    if (!p.exeName.empty() && platform::AsciiEqualsIgnoreCase(p.exeName, baseName)) return true;
  }
  return false;
}

platform::RemoveResult RemoveSelf(const std::string& root, const std::string& path) {
  return platform::RemoveFileInside(root, path);
}

}  // namespace unists
