// The installer's desktop entries, on Linux only: Windows' shortcuts are shell links.
#ifndef _WIN32
#include "install/InstallPlan.h"
#include "platform/DesktopEntry.h"

namespace install {

std::optional<std::string> DesktopEntryText(std::string_view name, std::string_view target,
                                            std::string_view icon) {
  return platform::DesktopEntryText(
      {std::string(name), std::string(target), {}, std::string(icon)});
}

}  // namespace install
#endif
