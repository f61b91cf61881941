#include "app/ProgramRun.h"

#include "app/CYxGameWeb.h"
#include "net/Heartbeat.h"
#include "platform/SystemBackend.h"

namespace app {

int RunProgram(const std::string& commandText, const OpenWindowBackend& openWindowBackend) {
  std::unique_ptr<platform::Backend> system = platform::CreateSystemBackend();
  platform::SetBackend(system.get());
  // Declared before the application object, so every window is gone before its backend is.
  std::unique_ptr<platform::Backend> windows;
  CYxGameWeb app;
  app.openUserInterface = [&windows, &openWindowBackend] {
    windows = openWindowBackend();
    if (!windows) {
      return false;
    }
    platform::SetBackend(windows.get());
    return true;
  };
  if (!app.InitInstance(commandText)) {
    app.ExitInstance();
    return 1;
  }
  const int code = app.Run();
  app.ExitInstance();
  // No reporter thread outlives the run: asleep or waiting for the portal, each ends now.
  net::StopAllHeartbeats();
  return code;
}

}  // namespace app
