// The program's entry: the GTK window backend under the run both systems share.
#include <cstdio>
#include <string>
#include <vector>

#include "app/ProgramRun.h"
#include "platform/CommandLine.h"
#include "platform/FontConfig.h"
#include "platform/Resources.h"
#include "platform/gtk/GtkBackend.h"

int main(int argc, char** argv) {
  // The command line as one text, the way the start-up rules read it.
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string commandText = platform::JoinWindowsCommandLine(args);

  return app::RunProgram(commandText, []() -> std::unique_ptr<platform::Backend> {
    // The skin's font families resolve to installed CJK fonts, here and in the web processes.
    platform::InstallFontAliases(platform::FindResource("FONTCONF", 1));
    std::unique_ptr<platform::Backend> backend = platform::gtk::CreateBackend(nullptr, nullptr);
    if (!backend) {
      std::fprintf(stderr,
                   "mrxolbendifavq: cannot open an X11 display. Run it on a desktop session, or "
                   "under Xvfb (see README: scripts/demo.sh does this for you).\n");
    }
    return backend;
  });
}
