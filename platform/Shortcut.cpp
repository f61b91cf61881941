// Shortcuts on Linux: freedesktop desktop entries.
#include "platform/Shortcut.h"

#include "platform/FileReplace.h"
#include "platform/InstallFiles.h"

namespace platform {
namespace {

// A desktop entry is a few hundred bytes.
constexpr size_t kMaxEntryBytes = 1u << 20;

}  // namespace

PathProblem ShortcutProblem(std::string_view target) {
  return ProblemNaming(target, EntryUse::kShortcut);
}

// The shortcut's workingFolder is not written. When no entry text can be made for the fields, the
// result is false and the file at path is left alone.
bool SaveShortcut(const std::string& path, const Shortcut& shortcut) {
  const std::optional<std::string> text =
      DesktopEntryText({shortcut.title, shortcut.target, shortcut.arguments, shortcut.icon});
  return text && ReplaceFile(path, *text, {.mode = 0755});
}

std::optional<Shortcut> ReadShortcut(const std::string& path) {
  std::string text;
  if (!ReadSmallFile(path, kMaxEntryBytes, &text)) return std::nullopt;
  std::optional<DesktopEntry> entry = ReadDesktopEntry(text);
  if (!entry) return std::nullopt;
  // The fields are filled by position: the "" is workingFolder, so a shortcut saved with one reads
  // back without it.
  return Shortcut{entry->name, entry->program, entry->arguments, "", entry->icon};
}

}  // namespace platform
