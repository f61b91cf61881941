// Freedesktop desktop entries (".desktop" files): the menu's and the desktop's shortcuts and the
// session's autostart entry. Each is written so that all of its readers start the same program
// from it: desktops and session managers that read it as GLib does, `desktop-file-validate`, and
// systemd's autostart generator, whose own reading of an Exec line differs from GLib's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DesktopEntry {
  std::string name;                    // the title a desktop shows
  std::string program;                 // the program the entry starts
  std::vector<std::string> arguments;  // its arguments, each passed as it is
  std::string icon;                    // an icon file, or "" for none
};

// Who reads an entry: a menu or desktop shortcut is read by desktops; an autostart entry also by
// systemd's autostart generator, which unescapes its Exec line once more and writes a service
// line that systemd reads back with other escapes, so fewer paths survive it.
enum class EntryUse { kShortcut, kAutostart };

// Why no entry for `use` can name `path`.
enum class PathProblem {
  kNone,
  kNotUtf8,             // entries are UTF-8 text
  kControlCharacter,    // a control character other than a tab or a line break: no escape exists
  kAutostartCharacter,  // "\", "$" or "`": no Exec line starts it through both GLib and systemd
};
PathProblem ProblemNaming(std::string_view path, EntryUse use);

// The text of an application entry for `entry`. Its Exec line quotes each word, so spaces,
// quotes, "$", "`", "\" and "%" in a path stay literal; a program whose path GLib or systemd
// cannot take as the first word as it is (a "%", a quote, a backslash, a tab or a line break in
// it) is started through "/usr/bin/nice -n 0", which runs it unchanged. Nothing when a value
// cannot be written into such an entry (ProblemNaming, and the same for the name and the icon).
std::optional<std::string> DesktopEntryText(const DesktopEntry& entry,
                                            EntryUse use = EntryUse::kShortcut);

// Reads an application entry as a desktop does: its name, its Exec line's program and arguments
// (after the value's escapes, field codes and quoting; the program of an entry written above,
// without the "nice" that starts it), its icon. Nothing when the text is no desktop entry of type
// Application or its Exec line cannot be read.
std::optional<DesktopEntry> ReadDesktopEntry(std::string_view text);

}  // namespace platform
