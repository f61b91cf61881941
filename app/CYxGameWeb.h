// The application object: prepares the process, decides between installing and running, creates
// the launcher and runs the message loop until the launcher is gone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/Startup.h"
#include "install/UnistInfo.h"
#include "platform/Win.h"

class CMainWnd;
namespace pugi {
class xml_document;
}  // namespace pugi

class CYxGameWeb {
 public:
  CYxGameWeb();
  ~CYxGameWeb();

  // `commandText` is the command line after the program path. Answers TRUE when the message loop
  // should run; in the installation path the process ends inside (exit code 0).
  BOOL InitInstance(std::string_view commandText);
  // Runs the message loop; answers the process's exit code.
  int Run();
  int ExitInstance();

  CMainWnd* MainWindow() const { return m_pMainWnd.get(); }

  std::string m_strCmdLine;
  // The uninstall manifest's entries, collected while installing; empty in a normal run.
  std::vector<__UNISTINFO> m_arrUnist;
  // The document the manifest is written from; null except while it is being written.
  std::shared_ptr<pugi::xml_document> m_pUnistDoc;

  // Called once start-up knows that it shows the launcher, before any window exists: opens the
  // display's backend in place of the one installing runs on, which needs no display. False when
  // there is no display; start-up then answers FALSE. Unset: the backend in use already is the
  // display's.
  std::function<bool()> openUserInterface;

  // Seams for tests; the defaults are the real behaviour.
  std::function<BOOL(CYxGameWeb&)> checkAndInstall;
  std::function<void(int)> exitProcess;
  bool installProcessHandlers = true;

 private:
  std::unique_ptr<CMainWnd> m_pMainWnd;
};
