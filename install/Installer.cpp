#include "install/Installer.h"

#include "app/CYxGameWeb.h"

// Until self-installation lands, every copy runs where it lies.
BOOL CheckAndInstall(CYxGameWeb&) {
  return TRUE;
}
