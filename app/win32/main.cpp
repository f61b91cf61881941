// The program's entry on Windows: the run both systems share, with the Win32 window backend
// opened where the launcher comes up.
#include <cstdio>
#include <memory>
#include <string>

#include "app/ProgramRun.h"
#include "platform/CommandLine.h"
#include "platform/win32/Win32Backend.h"
#include "platform/win32/api/Process.h"
#include "platform/win32/api/Shell.h"

int main() {
  // The command line as Windows keeps it, the program's own name cut off as WinMain's argument
  // is: the start-up rules read that text, not the C runtime's argv.
  const std::string commandLine = w32::ProcessCommandLine();
  const std::string commandText(platform::ArgumentsAfterProgram(commandLine));

  return app::RunProgram(commandText, []() -> std::unique_ptr<platform::Backend> {
    std::unique_ptr<platform::Backend> backend = platform::win32::CreateBackend();
    if (backend == nullptr) {
      // No desktop to make windows on (a service session, Wine without a display driver): the
      // box returns at once where it cannot be shown either.
      const std::string text = "Aurvane cannot open its windows: this session has no desktop.";
      std::fprintf(stderr, "mrxolbendifavq: %s\n", text.c_str());
      std::fflush(stderr);
      w32::MessageBoxNoOwner(text, "Aurvane", MB_OK | MB_ICONERROR);
    }
    return backend;
  });
}
