// The launcher's shared state: what the pages write and the other windows read. All of it is
// used on the user-interface thread only.
#pragma once

#include <string>

#include "app/CIniSettings.h"
#include "platform/Win.h"
#include "platform/WndRef.h"

class CSlignGame;
class CWebDlg;

struct LauncherState : LauncherSettings {
  // The windows the launcher holds, looked up at each use: either may go without the launcher's
  // doing (platform/WndRef.h).
  WndRef<CSlignGame> gameWindow;
  WndRef<CWebDlg> accessDialog;
  int accountBound = 1;
  std::string payParam;
  int accessPending = 1;
  std::string imParam;
  std::string gameUrl;
  std::string serverName;
  RECT browserArea{383, 196, 987, 529};
  int gameMaximized = 1;
  int exitRequested = 0;
  int registered = 0;
  std::string programPath;
  std::string programFolder;
  std::string iniPath;
};
