// The program's entry on Windows: the run both systems share. The window backend for Windows is
// not built yet, so where the launcher would open, the program says so and ends; installing,
// which needs no window, works in full.
#include <cstdio>
#include <memory>
#include <string>

#include "app/ProgramRun.h"
#include "platform/CommandLine.h"
#include "platform/win32/api/Process.h"
#include "platform/win32/api/Shell.h"

int main() {
  // The command line as Windows keeps it, the program's own name cut off as WinMain's argument
  // is: the start-up rules read that text, not the C runtime's argv.
  const std::string commandLine = w32::ProcessCommandLine();
  const std::string commandText(platform::ArgumentsAfterProgram(commandLine));

  return app::RunProgram(commandText, []() -> std::unique_ptr<platform::Backend> {
    // The one part missing on Windows: the window backend. A message box with no owner needs
    // no window of ours; it returns at once where the session has no desktop to show it on.
    const std::string text =
        "This build of Aurvane for Windows has no window backend yet: it installs and "
        "uninstalls, but cannot open the launcher.";
    std::fprintf(stderr, "mrxolbendifavq: %s\n", text.c_str());
    std::fflush(stderr);
    w32::MessageBoxNoOwner(text, "Aurvane", MB_OK | MB_ICONERROR);
    return nullptr;
  });
}
