// The per-user store on Windows: the HKEY_CURRENT_USER hive itself. A store is
// "HKEY_CURRENT_USER" or a key below it ("HKEY_CURRENT_USER\Software\..."), under which the key
// paths lie; the program uses the hive, tests a key of their own.
#include <string>

#include "platform/Ascii.h"
#include "platform/UserStore.h"
#include "platform/win32/api/Shell.h"

namespace platform {
namespace {

constexpr std::string_view kHive = "HKEY_CURRENT_USER";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// `path` without blanks and separators at either end.
std::string_view Trimmed(std::string_view path) {
  while (!path.empty() && (IsSeparator(path.front()) || IsBlank(path.front()))) {
    path.remove_prefix(1);
  }
  while (!path.empty() && (IsSeparator(path.back()) || IsBlank(path.back()))) path.remove_suffix(1);
  return path;
}

// The store's root below the hive ("" for the hive itself); nothing for a store that is not the
// hive or a key of it.
std::optional<std::string> RootOf(const std::string& store) {
  if (store.size() < kHive.size() ||
      !AsciiEqualsIgnoreCase(std::string_view(store).substr(0, kHive.size()), kHive)) {
    return std::nullopt;
  }
  const std::string_view rest = std::string_view(store).substr(kHive.size());
  if (!rest.empty() && !IsSeparator(rest.front())) return std::nullopt;
  return std::string(Trimmed(rest));
}

// The full key below the hive for `keyPath` in `store`; nothing when either is unusable (an empty
// key path would name the store's root, which no caller means to write or delete).
std::optional<std::string> FullKey(const std::string& store, std::string_view keyPath) {
  const std::optional<std::string> root = RootOf(store);
  keyPath = Trimmed(keyPath);
  if (!root || keyPath.empty()) return std::nullopt;
  return root->empty() ? std::string(keyPath) : *root + "\\" + std::string(keyPath);
}

}  // namespace

std::string UserStorePath(const EnvLookup&) {
  return std::string(kHive);
}

std::string UserStorePath() {
  return std::string(kHive);
}

bool CreateUserKey(const std::string& store, std::string_view keyPath) {
  const std::optional<std::string> key = FullKey(store, keyPath);
  return key && w32::CreateUserKey(*key);
}

bool SetUserString(const std::string& store, std::string_view keyPath, std::string_view name,
                   std::string_view value) {
  const std::optional<std::string> key = FullKey(store, keyPath);
  return key && w32::SetUserString(*key, name, value);
}

std::string GetUserString(const std::string& store, std::string_view keyPath, std::string_view name,
                          std::string_view fallback) {
  const std::optional<std::string> key = FullKey(store, keyPath);
  if (!key) return std::string(fallback);
  return w32::GetUserString(*key, name).value_or(std::string(fallback));
}

bool DeleteUserValue(const std::string& store, std::string_view keyPath, std::string_view name) {
  const std::optional<std::string> key = FullKey(store, keyPath);
  return key && w32::DeleteUserValue(*key, name);
}

bool DeleteUserKey(const std::string& store, std::string_view keyPath) {
  const std::optional<std::string> key = FullKey(store, keyPath);
  return key && w32::DeleteUserTree(*key);
}

}  // namespace platform
