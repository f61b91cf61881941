// One entry of the uninstall manifest: something the installation made, or a name the
// uninstaller needs.
#pragma once

#include <string>

// What an entry's name denotes.
inline constexpr int UNIST_FILE = 3;      // full path of a file the installation created
inline constexpr int UNIST_FOLDER = 4;    // full path of a folder (no trailing "/")
inline constexpr int UNIST_PRODUCT = 5;   // the product name
inline constexpr int UNIST_ABBR = 7;      // the product abbreviation
inline constexpr int UNIST_UID = 8;       // the user identifier from the installer's file name
inline constexpr int UNIST_REGKEY = 9;    // the uninstall entry's key name in the user store
inline constexpr int UNIST_EXENAME = 10;  // the executable's base name

struct __UNISTINFO {
  std::string Name;
  int Type = 0;
  bool operator==(const __UNISTINFO&) const = default;
};
