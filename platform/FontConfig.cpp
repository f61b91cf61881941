#include "platform/FontConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/Folders.h"

namespace platform {
namespace {

std::optional<std::string> ProcessEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// A folder we may put a file into that others then cannot swap: a real folder (not a link),
// ours, writable by nobody else.
bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Creates the missing folders of `path` (the last one 0700, parents 0700 as well: they are the
// user's own cache folders) and answers whether `path` is private.
bool MakePrivateFolder(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsPrivateFolder(path);
}

}  // namespace

std::string FontAliasFolder(EnvGetter env) {
  const std::optional<std::string> runtime = AbsoluteEnvPath(env, "XDG_RUNTIME_DIR");
  if (runtime && IsPrivateFolder(*runtime)) return *runtime + "/" + kExecutableName;
  const std::optional<std::string> cache = XdgBaseFolder(env, "XDG_CACHE_HOME", ".cache");
  return cache ? *cache + "/" + kExecutableName + "-fonts" : "";
}

bool InstallFontAliases(ResourceBytes conf) {
  if (conf.empty()) return false;
  const std::string folder = FontAliasFolder(ProcessEnv);
  if (folder.empty() || !MakePrivateFolder(folder)) return false;

  // Put in place whole, so a browser process starting meanwhile reads either the old file or the
  // new one, never half of one. Nothing is flushed: the file is written again at every start.
  const std::string path = folder + "/fonts.conf";
  if (!ReplaceFile(path, {reinterpret_cast<const char*>(conf.data()), conf.size()},
                   {.mode = 0600, .flush = Flush::kNothing})) {
    return false;
  }
  return ::setenv("FONTCONFIG_FILE", path.c_str(), 1) == 0;
}

}  // namespace platform
