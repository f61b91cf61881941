#include "platform/DesktopEntry.h"

#include <glib.h>

#include <memory>

#include "platform/Utf8.h"

namespace platform {
namespace {

constexpr const char* kGroup = "Desktop Entry";

struct KeyFileFree {
  void operator()(GKeyFile* f) const { g_key_file_free(f); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

// Text a desktop entry value can carry: UTF-8 without control characters other than the ones the
// key file's escapes name.
bool IsWritable(std::string_view s) {
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F) return false;
  }
  return IsValidUtf8(s);
}

// One quoted argument of an Exec line: quotes keep spaces and the reserved characters literal,
// a backslash makes the four that stay special inside quotes literal, and a percent sign must
// not be read as a field code.
std::string QuoteExecArgument(std::string_view arg) {
  std::string out = "\"";
  for (char c : arg) {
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

std::string TakeString(gchar* value) {
  std::string out = value != nullptr ? value : "";
  g_free(value);
  return out;
}

}  // namespace

std::optional<std::string> DesktopEntryText(const DesktopEntry& entry) {
  if (!IsWritable(entry.name) || !IsWritable(entry.program) || !IsWritable(entry.icon)) {
    return std::nullopt;
  }
  KeyFile file(g_key_file_new());
  g_key_file_set_string(file.get(), kGroup, "Type", "Application");
  g_key_file_set_string(file.get(), kGroup, "Name", entry.name.c_str());
  g_key_file_set_string(file.get(), kGroup, "Exec", QuoteExecArgument(entry.program).c_str());
  if (!entry.icon.empty()) g_key_file_set_string(file.get(), kGroup, "Icon", entry.icon.c_str());
  g_key_file_set_boolean(file.get(), kGroup, "Terminal", FALSE);
  gsize length = 0;
  gchar* data = g_key_file_to_data(file.get(), &length, nullptr);
  std::string text(data != nullptr ? data : "", data != nullptr ? length : 0);
  g_free(data);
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
  DesktopEntry entry;
  if (argc == 1) entry.program = argv[0];
  g_strfreev(argv);
  if (argc != 1) return std::nullopt;
  entry.name = TakeString(g_key_file_get_string(file.get(), kGroup, "Name", nullptr));
  entry.icon = TakeString(g_key_file_get_string(file.get(), kGroup, "Icon", nullptr));
  return entry;
}

}  // namespace platform
