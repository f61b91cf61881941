// The environment lookups both systems share. The special folders themselves come from the
// session: SpecialFolders.cpp (the XDG variables) and win32/SpecialFolders.cpp (the shell).
#include "platform/Folders.h"

namespace platform {

std::optional<std::string> AbsoluteEnvPath(const EnvLookup& env, const char* name) {
  std::optional<std::string> v = env(name);
  if (!v || v->empty() || (*v)[0] != '/') return std::nullopt;
  while (v->size() > 1 && v->back() == '/') v->pop_back();
  return v;
}

std::optional<std::string> XdgBaseFolder(const EnvLookup& env, const char* var,
                                         const char* fallback) {
  if (auto v = AbsoluteEnvPath(env, var)) return v;
  if (auto home = AbsoluteEnvPath(env, "HOME")) {
    return (*home == "/" ? "" : *home) + "/" + fallback;
  }
  return std::nullopt;
}

}  // namespace platform
