#include "app/CYxGameWeb.h"

#include <cstdlib>

#include "install/Installer.h"
#include "platform/Platform.h"
#include "platform/Posix.h"
#include "platform/Wnd.h"
#include "ui/game/GameService.h"
#include "ui/launcher/CMainWnd.h"

CYxGameWeb::CYxGameWeb()
    : checkAndInstall(CheckAndInstall), exitProcess([](int code) { std::exit(code); }) {}

CYxGameWeb::~CYxGameWeb() = default;

BOOL CYxGameWeb::InitInstance(std::string_view commandText) {
  if (installProcessHandlers) platform::posix::InstallProcessHandlers();

  const StartupPlan plan = PlanStartup(commandText);
  m_strCmdLine = plan.token;
  // The requested delay is waited before any window exists.
  platform::Sleep(plan.delayMs);

  if (plan.runInstallCheck && !checkAndInstall(*this)) {
    exitProcess(0);
    return FALSE;
  }
  // Only the launcher needs the display: installing above runs without one.
  if (openUserInterface && !openUserInterface()) return FALSE;

  m_pMainWnd = std::make_unique<CMainWnd>(plan.startMode);
  SetMainWindow(m_pMainWnd.get());
  if (m_pMainWnd->GetSafeHwnd() == kNoWindow) {
    // Without its launcher the program has nothing to show and nothing would ever end it.
    return FALSE;
  }
  m_pMainWnd->ShowWindow(plan.startMode == kStartHidden ? SW_HIDE : SW_SHOW);
  m_pMainWnd->UpdateWindow();
  return TRUE;
}

int CYxGameWeb::Run() {
  return platform::RunMessageLoop();
}

int CYxGameWeb::ExitInstance() {
  SetMainWindow(nullptr);
  m_pMainWnd.reset();
  // No worker may reach the platform once the program has ended: the customer-service library's
  // notices are turned away and the VIP button's blinkers end now.
  ShutdownCustomerService();
  return 0;
}
