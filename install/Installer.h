// The installation check: installs a downloaded copy and starts the installed one.
#pragma once

#include <string>

#include "platform/Win.h"

class CYxGameWeb;

// TRUE: the running file is the installed copy, go on to the launcher. FALSE: the installation
// has run (and possibly started the installed copy); the process ends.
BOOL CheckAndInstall(CYxGameWeb& app);

// Writes a desktop entry named `linkName` that starts `target`, in the applications menu's folder
// tree and, with `onDesktop`, on the desktop too, each recorded in the manifest. `icon` is the
// icon file the entries show ("" for none). FALSE when the menu folder is unknown.
BOOL CreateShortcut(CYxGameWeb& app, const std::string& target, const std::string& linkName,
                    BOOL onDesktop, const std::string& icon);

// Registers the program in the user's list of installed programs and records the key in the
// manifest.
void WriteUninstallEntry(CYxGameWeb& app, const std::string& installFolder);
