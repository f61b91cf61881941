// The path rules the uninstaller's plan and its run share (install/UninstallPlan.cpp).
#pragma once

#include <string>
#include <string_view>

#include "install/Uninstaller.h"

namespace install::rules {

// An absolute path ("/...", on Windows "C:/...") without "." or ".." parts, doubled or trailing
// "/": what it names can be told from its text alone.
bool IsPlainPath(std::string_view path);
// The folder a root may be: a plain path other than the file system's root; "" when it is not
// usable.
std::string UsableRoot(const std::string& folder);
// True when `path` lies below `root` (and is not `root` itself).
bool IsInside(std::string_view path, std::string_view root);
// The path without its last name; "" when there is no folder part above the root.
std::string ParentOf(const std::string& path);

struct Roots {
  std::string install;
  std::string menu;
  std::string desktop;
  std::string autostart;
};
// The usable roots of `folders`; the install root only when it is an install folder.
Roots RootsOf(const UninstallFolders& folders);

}  // namespace install::rules
