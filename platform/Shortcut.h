// Shortcuts that start a program: freedesktop desktop entries on Linux (the applications menu,
// the desktop), shell links (".lnk" files) on Windows. The installer and the uninstaller make and
// recognise theirs through these functions alone, the same on both systems.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DesktopEntry.h"

namespace platform {

struct Shortcut {
  std::string title;                   // what a desktop shows (Linux: the entry's name; Windows
                                       // shows the link's file name, so this is not stored)
  std::string target;                  // the program it starts
  std::vector<std::string> arguments;  // its arguments, each passed as it is
  std::string workingFolder;           // Windows only: "" for the shell's choice
  std::string icon;                    // an icon file, or "" for the target's own
};

// Why no shortcut can start `target` (on Windows only text that is no UTF-8 cannot be named).
PathProblem ShortcutProblem(std::string_view target);

// Writes the shortcut at `path`, replacing one there. Linux: a desktop entry marked executable,
// since desktops start only such entries from the desktop folder. Windows: a shell link whose
// paths are written with "\".
bool SaveShortcut(const std::string& path, const Shortcut& shortcut);

// Reads a shortcut back (its program, arguments, working folder and icon as the system reads
// them; Windows gives the arguments as one text in arguments[0]); nothing when `path` holds none.
std::optional<Shortcut> ReadShortcut(const std::string& path);

}  // namespace platform
