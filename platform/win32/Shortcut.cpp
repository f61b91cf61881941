// Shortcuts on Windows: shell links, written and read through IShellLinkW and IPersistFile.
#include "platform/Shortcut.h"

#include "platform/Ascii.h"
#include "platform/NativePath.h"
#include "platform/Utf8.h"
#include "platform/win32/api/Shell.h"

namespace platform {
namespace {

bool EndsWithIgnoreCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         AsciiEqualsIgnoreCase(text.substr(text.size() - end.size()), end);
}

// The shell draws a link's icon from an icon file or a program's icon resource, never from an
// image such as the PNG icon the installation writes; with none of those the link shows its
// target's own icon.
bool IsIconSource(std::string_view path) {
  return EndsWithIgnoreCase(path, ".ico") || EndsWithIgnoreCase(path, ".exe") ||
         EndsWithIgnoreCase(path, ".dll");
}

}  // namespace

PathProblem ShortcutProblem(std::string_view target) {
  // A link holds UTF-16 text, so any path Windows can name fits in one.
  return IsValidUtf8(target) ? PathProblem::kNone : PathProblem::kNotUtf8;
}

bool SaveShortcut(const std::string& path, const Shortcut& shortcut) {
  if (ShortcutProblem(shortcut.target) != PathProblem::kNone) return false;
  w32::ShellLink link;
  link.target = NativePath(shortcut.target);
  link.arguments = WindowsArguments(shortcut.arguments);
  link.workingFolder = NativePath(shortcut.workingFolder);
  if (IsIconSource(shortcut.icon)) link.iconFile = NativePath(shortcut.icon);
  return w32::SaveShellLink(NativePath(path), link);
}

std::optional<Shortcut> ReadShortcut(const std::string& path) {
  const std::optional<w32::ShellLink> link = w32::LoadShellLink(NativePath(path));
  if (!link) return std::nullopt;
  Shortcut shortcut;
  shortcut.target = link->target;
  if (!link->arguments.empty()) shortcut.arguments.push_back(link->arguments);
  shortcut.workingFolder = link->workingFolder;
  shortcut.icon = link->iconFile;
  return shortcut;
}

}  // namespace platform
