// The settings store's file side on POSIX.
#include "platform/IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace platform::ini {

FileState ReadWholeFile(const std::string& path, std::string* text, struct stat* info) {
  text->clear();
  if (path.empty()) return FileState::kMissing;
  // O_NONBLOCK so a FIFO planted at the path cannot hang the open; only regular files are read,
  // which also keeps devices such as /dev/zero from feeding endless bytes.
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileState::kMissing : FileState::kUnreadable;
  }
  struct stat st = {};
  FileState state = FileState::kUnreadable;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uint64_t>(st.st_size) <= kMaxFileBytes) {
    // One byte more than the size, so the usual file is read by one call and the next call sees
    // the end; a file growing under us is read on to its end.
    text->resize(static_cast<size_t>(st.st_size) + 1);
    size_t used = 0;
    for (;;) {
      if (used == text->size()) {
        if (text->size() > kMaxFileBytes) break;
        text->resize(text->size() * 2);
      }
      const ssize_t n = read(fd, text->data() + used, text->size() - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        state = used <= kMaxFileBytes ? FileState::kRead : FileState::kUnreadable;
        break;
      }
      used += static_cast<size_t>(n);
    }
    text->resize(used);
  }
  if (state != FileState::kRead) text->clear();
  if (info != nullptr) *info = st;
  close(fd);
  return state;
}

std::string WriteTarget(const std::string& path) {
  struct stat link_info;
  if (lstat(path.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string target = resolved;
  free(resolved);
  return target;
}

// The rename would otherwise put a new, writable file in its place. No write bit at all counts
// as read-only even for a process that may write anything.
bool ReadOnly(const std::string& target, const struct stat& info) {
  return (info.st_mode & 0222) == 0 || faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0;
}

bool CanCreateIn(const std::string& folder) {
  return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace platform::ini
