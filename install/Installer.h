// The installation check: installs a downloaded copy and starts the installed one.
#pragma once

#include "platform/Win.h"

class CYxGameWeb;

// TRUE: the running file is the installed copy, go on to the launcher. FALSE: the installation
// has run (and possibly started the installed copy); the process ends.
BOOL CheckAndInstall(CYxGameWeb& app);
