// Starting at log-in on Windows: the value of the user's Run key. Apart from the rest of
// autostart, since it needs nothing but the user store.
#ifdef _WIN32
#include "app/AutoStart.h"
#include "install/InstallPlan.h"
#include "platform/FileNames.h"
#include "platform/UserStore.h"

namespace autostart {

Result ApplyRunValue(int autoStart, const std::string& program, const std::string& store) {
  const char* key = install::kRunKeyPath;
  const char* name = platform::kAutostartEntryName;
  if (autoStart == 0) {
    if (platform::GetUserString(store, key, name, "").empty()) return Result::kLeft;
    return platform::DeleteUserValue(store, key, name) ? Result::kRemoved : Result::kFailed;
  }
  if (autoStart != 1) return Result::kLeft;
  return platform::SetUserString(store, key, name, install::LoginStartCommand(program))
             ? Result::kWritten
             : Result::kFailed;
}

}  // namespace autostart
#endif
