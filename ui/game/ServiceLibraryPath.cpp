// Where the customer-service library lies, apart from the binding itself: the binding needs only
// the path it is given, this needs the platform's knowledge of the running executable.
#include "platform/FileNames.h"
#include "platform/Platform.h"
#include "ui/game/CServiceLibrary.h"

std::string ServiceLibraryPath() {
  return platform::GetModuleDir() + platform::kServiceLibraryName;
}
