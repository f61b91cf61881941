#include "platform/DesktopEntry.h"

#include <glib.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "platform/Utf8.h"

namespace platform {
namespace {

constexpr const char* kGroup = "Desktop Entry";

// GLib and systemd take the first word of an Exec line as the program's path without undoing
// "%%", and systemd refuses a program path with quotes, backslashes or control characters in
// it. Such a program is started through one that runs its arguments unchanged and whose own
// path has none of those.
constexpr const char* kLauncherWords[] = {"/usr/bin/nice", "-n", "0"};

struct KeyFileFree {
  void operator()(GKeyFile* f) const { g_key_file_free(f); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

bool IsEscapableControl(char c) {
  return c == '\t' || c == '\n' || c == '\r';
}

bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// A value with the key file's escapes: a backslash, the control characters that have one, and a
// leading blank, which the reader would drop.
std::string KeyFileValue(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == ' ' && i == 0) {
      out += "\\s";
    } else {
      out += c;
    }
  }
  return out;
}

// A word GLib, systemd and desktop-file-validate all read literally without quotes.
bool IsBareWord(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (!g_ascii_isalnum(c) && c != '-' && c != '_' && c != '.' && c != '/') return false;
  }
  return true;
}

// One argument of an Exec line: quotes keep spaces and the reserved characters literal, a
// backslash makes the four that stay special inside quotes literal, and a percent sign must not
// be read as a field code. A word of only plain characters may go without quotes.
std::string ExecWord(std::string_view word, bool quoted) {
  if (!quoted && IsBareWord(word)) return std::string(word);
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// True when GLib and systemd can both take `program` as the Exec line's first word.
bool CanBeFirstWord(std::string_view program) {
  for (char c : program) {
    if (c == '%' || c == '"' || c == '\'' || c == '\\' || IsControl(c)) return false;
  }
  return true;
}

std::string TakeString(gchar* value) {
  std::string out = value != nullptr ? value : "";
  g_free(value);
  return out;
}

}  // namespace

PathProblem ProblemNaming(std::string_view path, EntryUse use) {
  if (!IsValidUtf8(path)) return PathProblem::kNotUtf8;
  for (char c : path) {
    if (IsControl(c) && !IsEscapableControl(c)) return PathProblem::kControlCharacter;
  }
  if (use == EntryUse::kAutostart) {
    // systemd's generator undoes backslashes once more than GLib does, and writes "$" and "`"
    // with escapes systemd itself does not read back.
    for (char c : path) {
      if (c == '\\' || c == '$' || c == '`') return PathProblem::kAutostartCharacter;
    }
  }
  return PathProblem::kNone;
}

std::optional<std::string> DesktopEntryText(const DesktopEntry& entry, EntryUse use) {
  if (ProblemNaming(entry.name, EntryUse::kShortcut) != PathProblem::kNone ||
      ProblemNaming(entry.icon, EntryUse::kShortcut) != PathProblem::kNone ||
      ProblemNaming(entry.program, use) != PathProblem::kNone) {
    return std::nullopt;
  }
  for (const std::string& argument : entry.arguments) {
    if (ProblemNaming(argument, use) != PathProblem::kNone) return std::nullopt;
  }
  std::string exec;
  if (!CanBeFirstWord(entry.program)) {
    for (const char* word : kLauncherWords) exec += std::string(word) + " ";
  }
  exec += ExecWord(entry.program, true);
  for (const std::string& argument : entry.arguments) exec += " " + ExecWord(argument, false);

  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + KeyFileValue(entry.name) + "\n";
  text += "Exec=" + KeyFileValue(exec) + "\n";
  if (!entry.icon.empty()) text += "Icon=" + KeyFileValue(entry.icon) + "\n";
  text += "Terminal=false\n";
  return text;
}

std::optional<DesktopEntry> ReadDesktopEntry(std::string_view text) {
  KeyFile file(g_key_file_new());
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr) ||
      TakeString(g_key_file_get_string(file.get(), kGroup, "Type", nullptr)) != "Application") {
    return std::nullopt;
  }
  // Field codes: "%%" is a literal "%"; any other code would expand to something else.
  const std::string exec = TakeString(g_key_file_get_string(file.get(), kGroup, "Exec", nullptr));
  std::string expanded;
  for (size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '%') {
      if (i + 1 == exec.size() || exec[i + 1] != '%') return std::nullopt;
      ++i;
    }
    expanded += exec[i];
  }
  gint argc = 0;
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(expanded.c_str(), &argc, &argv, nullptr)) return std::nullopt;
  std::vector<std::string> words(argv, argv + argc);
  g_strfreev(argv);
  const size_t launcher = std::size(kLauncherWords);
  if (words.size() > launcher &&
      std::equal(kLauncherWords, kLauncherWords + launcher, words.begin())) {
    words.erase(words.begin(), words.begin() + launcher);
  }
  DesktopEntry entry;
  entry.program = words.front();
  entry.arguments.assign(words.begin() + 1, words.end());
  entry.name = TakeString(g_key_file_get_string(file.get(), kGroup, "Name", nullptr));
  entry.icon = TakeString(g_key_file_get_string(file.get(), kGroup, "Icon", nullptr));
  return entry;
}

}  // namespace platform
