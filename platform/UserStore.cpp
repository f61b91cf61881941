#include "platform/UserStore.h"

#include <unistd.h>

#include <optional>

#include "platform/Ascii.h"
#include "platform/Backend.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/IniStore.h"
#include "platform/InstallFiles.h"
#include "platform/Platform.h"

namespace platform {
namespace {

constexpr const char* kStoreFileName = "registry.ini";
// The store is a few kilobytes; anything far larger is not ours to rewrite.
constexpr size_t kMaxStoreBytes = 64u << 20;

std::string ConfigFolder(const EnvLookup& env) {
  return XdgBaseFolder(env, "XDG_CONFIG_HOME", ".config").value_or("");
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "" : path.substr(0, slash);
}

// The section a header line names, or nothing when the line is not a header. Lines are read as
// the settings-file reader reads them: a header missing its "]" still names a section.
std::optional<std::string_view> HeaderName(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  return TrimBlanks(line.substr(0, line.find(']')));
}

// `text` without the sections named `section`; `removed` tells whether there was one.
std::string WithoutSection(std::string_view text, std::string_view section, bool* removed) {
  std::string out;
  out.reserve(text.size());
  bool dropping = false;
  *removed = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    size_t next = end;
    if (next < text.size()) {
      next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
    }
    std::string_view line = text.substr(pos, end - pos);
    if (pos == 0 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (const auto name = HeaderName(line)) {
      dropping = AsciiEqualsIgnoreCase(*name, TrimBlanks(section));
      *removed = *removed || dropping;
    }
    if (!dropping) out.append(text.substr(pos, next - pos));
    pos = next;
  }
  return out;
}

bool HoldsNothing(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (char c : text) {
    if (!IsBlank(c) && c != '\r' && c != '\n') return false;
  }
  return true;
}

}  // namespace

std::string UserStorePath(const EnvLookup& env) {
  const std::string config = ConfigFolder(env);
  if (config.empty()) return "";
  return config + "/" + kExecutableName + "/" + kStoreFileName;
}

std::string UserStorePath() {
  return UserStorePath([](const char* name) { return CurrentBackend().GetEnv(name); });
}

bool CreateUserKey(const std::string& store, std::string_view keyPath) {
  const std::string folder = FolderOf(store);
  return !folder.empty() && !TrimBlanks(keyPath).empty() && CreateFolders(folder);
}

bool SetUserString(const std::string& store, std::string_view keyPath, std::string_view name,
                   std::string_view value) {
  if (store.empty()) return false;
  return WriteProfileString(store, keyPath, name, value);
}

std::string GetUserString(const std::string& store, std::string_view keyPath, std::string_view name,
                          std::string_view fallback) {
  if (store.empty()) return std::string(fallback);
  return ReadProfileString(store, keyPath, name, fallback);
}

bool DeleteUserKey(const std::string& store, std::string_view keyPath) {
  if (store.empty() || TrimBlanks(keyPath).empty()) return false;
  // Values a batch still holds back go out first, so the key's removal is not undone by them
  // afterwards and the other keys' values are kept.
  if (!WriteHeldProfileChanges(store)) return false;
  if (!FileExists(store)) return true;
  // The same lock as every value's write: a value stored meanwhile by another process is kept.
  const FolderLock lock(FolderOfPath(store));
  std::string text;
  if (!ReadSmallFile(store, kMaxStoreBytes, &text)) return false;
  bool removed = false;
  const std::string rest = WithoutSection(text, keyPath, &removed);
  if (!removed) return true;
  if (!HoldsNothing(rest)) {
    return ReplaceFile(store, rest, {.mode = 0644, .flush = Flush::kContentAndName});
  }
  if (::unlink(store.c_str()) != 0) return false;
  // Best effort: a folder that still holds something stays.
  ::rmdir(FolderOf(store).c_str());
  return true;
}

}  // namespace platform
