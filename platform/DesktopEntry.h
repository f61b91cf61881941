// Freedesktop desktop entries (".desktop" files), written and read with GLib's key-file parser,
// the one the desktops themselves read them with: the string escapes of values (a leading blank,
// line breaks, tabs, backslashes) are its, not ours.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct DesktopEntry {
  std::string name;     // the title a desktop shows
  std::string program;  // the one program the entry starts, with no arguments
  std::string icon;     // an icon file, or "" for none
};

// The text of an application entry for `entry`. Its Exec line quotes the program as one
// argument, so spaces, quotes, "$", "`", "\" and "%" in its path stay literal. Nothing when a
// value cannot be written into an entry: text that is not UTF-8, or control characters other than
// a tab or a line break.
std::optional<std::string> DesktopEntryText(const DesktopEntry& entry);

// Reads an application entry as a desktop does: its name, the program of an Exec line of one
// argument (after the value's escapes, field codes and quoting), its icon. Nothing when the text
// is no desktop entry of type Application or its Exec line is not a single program.
std::optional<DesktopEntry> ReadDesktopEntry(std::string_view text);

}  // namespace platform
