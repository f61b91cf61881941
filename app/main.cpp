// The program's entry: picks the real backend and runs the application object.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CYxGameWeb.h"
#include "net/Heartbeat.h"
#include "platform/CommandLine.h"
#include "platform/FontConfig.h"
#include "platform/Resources.h"
#include "platform/gtk/GtkBackend.h"

int main(int argc, char** argv) {
  // The command line as one text, the way the start-up rules read it.
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string commandText = platform::JoinWindowsCommandLine(args);

  // The skin's font families resolve to installed CJK fonts, here and in the web processes.
  platform::InstallFontAliases(platform::FindResource("FONTCONF", 1));
  std::unique_ptr<platform::Backend> backend = platform::gtk::CreateBackend(nullptr, nullptr);
  if (!backend) {
    std::fprintf(stderr,
                 "mrxolbendifavq: cannot open an X11 display. Run it on a desktop session, or "
                 "under Xvfb (see README: scripts/demo.sh does this for you).\n");
    return 1;
  }
  platform::SetBackend(backend.get());

  CYxGameWeb app;
  if (!app.InitInstance(commandText)) {
    app.ExitInstance();
    return 1;
  }
  const int code = app.Run();
  app.ExitInstance();
  // No reporter thread outlives main: asleep or waiting for the portal, each ends now.
  net::StopAllHeartbeats();
  return code;
}
