#include "platform/InstallFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "platform/Posix.h"

namespace platform {
namespace {

// Closes a descriptor when the scope ends.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and answers whether the close reported no error (a deferred write error shows
  // up here on some file systems).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

struct Split {
  std::string folder;  // without a trailing "/" ("/" for the root folder)
  std::string name;
};

// The folder and the last component of an absolute path; nothing usable for a relative path,
// a path ending in "/" or one whose last component is "." or "..".
bool SplitPath(const std::string& path, Split* out) {
  const size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == std::string::npos) return false;
  out->name = path.substr(slash + 1);
  out->folder = slash == 0 ? "/" : path.substr(0, slash);
  return !out->name.empty() && out->name != "." && out->name != "..";
}

// A new, empty temporary file in `folder`, named after `name` so a leftover one can be told
// apart; -1 when the folder cannot take one.
int CreateTemporary(const Split& target, std::string* tempPath) {
  *tempPath =
      (target.folder == "/" ? "" : target.folder) + "/." + target.name.substr(0, 200) + ".XXXXXX";
  return ::mkostemp(tempPath->data(), O_CLOEXEC);
}

// Copies everything of `from` into `to` from their current offsets. The kernel copies in place
// where it can; other file systems get a plain read and write loop.
bool CopyContent(int from, int to) {
  bool kernelCopy = true;
  std::vector<char> buffer;
  for (;;) {
    if (kernelCopy) {
      const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
      if (n > 0) continue;
      if (n == 0) return true;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
        return false;
      }
      kernelCopy = false;
      buffer.resize(size_t{1} << 20);
    }
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!posix::WriteAll(to, std::string_view(buffer.data(), static_cast<size_t>(n)))) return false;
  }
}

// The folder of `path` opened, if it lies inside `root` once every link is resolved.
enum class ParentState { kInside, kMissing, kOutside };

ParentState OpenParentInside(const std::string& root, const std::string& path, Split* split,
                             int* dirFd) {
  *dirFd = -1;
  if (!SplitPath(path, split)) return ParentState::kOutside;
  const int fd = ::open(split->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR ? ParentState::kMissing : ParentState::kOutside;
  }
  // The folder as it was opened, links resolved: later steps work through this descriptor, so
  // a link swapped in after the check cannot redirect them.
  char resolved[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(self.c_str(), resolved, sizeof(resolved) - 1);
  char* realRoot = ::realpath(root.c_str(), nullptr);
  bool inside = false;
  if (n > 0 && realRoot != nullptr) {
    const std::string folder(resolved, static_cast<size_t>(n));
    const std::string base(realRoot);
    inside = folder == base ||
             (folder.size() > base.size() && folder.compare(0, base.size(), base) == 0 &&
              (base == "/" || folder[base.size()] == '/'));
  }
  std::free(realRoot);
  if (!inside) {
    ::close(fd);
    return ParentState::kOutside;
  }
  *dirFd = fd;
  return ParentState::kInside;
}

// Empties and removes the folder `name` in `dirFd` without following links.
bool RemoveTreeAt(int dirFd, const std::string& name, int depth) {
  if (depth > 64) return false;
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  bool ok = true;
  std::vector<std::pair<std::string, bool>> entries;
  while (dirent* e = ::readdir(dir)) {
    const std::string child = e->d_name;
    if (child == "." || child == "..") continue;
    struct stat st {};
    if (::fstatat(fd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      continue;
    }
    entries.emplace_back(child, S_ISDIR(st.st_mode));
  }
  for (const auto& [child, isFolder] : entries) {
    if (isFolder) {
      ok = RemoveTreeAt(fd, child, depth + 1) && ok;
    } else {
      ok = ::unlinkat(fd, child.c_str(), 0) == 0 && ok;
    }
  }
  ::closedir(dir);
  return ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 && ok;
}

enum class Kind { kFile, kTree, kEmptyFolder };

RemoveResult RemoveInside(const std::string& root, const std::string& path, Kind kind) {
  Split split;
  int rawFd;
  switch (OpenParentInside(root, path, &split, &rawFd)) {
    case ParentState::kMissing:
      return RemoveResult::kMissing;
    case ParentState::kOutside:
      return RemoveResult::kRefused;
    case ParentState::kInside:
      break;
  }
  Fd dirFd(rawFd);
  struct stat st {};
  if (::fstatat(dirFd.get(), split.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? RemoveResult::kMissing : RemoveResult::kFailed;
  }
  const bool isFolder = S_ISDIR(st.st_mode);
  bool ok = false;
  switch (kind) {
    case Kind::kFile:
      if (isFolder) return RemoveResult::kRefused;
      ok = ::unlinkat(dirFd.get(), split.name.c_str(), 0) == 0;
      break;
    case Kind::kTree:
      if (S_ISLNK(st.st_mode)) {
        ok = ::unlinkat(dirFd.get(), split.name.c_str(), 0) == 0;
      } else if (!isFolder) {
        return RemoveResult::kRefused;
      } else {
        ok = RemoveTreeAt(dirFd.get(), split.name, 0);
      }
      break;
    case Kind::kEmptyFolder:
      if (!isFolder) return RemoveResult::kRefused;
      ok = ::unlinkat(dirFd.get(), split.name.c_str(), AT_REMOVEDIR) == 0;
      break;
  }
  return ok ? RemoveResult::kRemoved : RemoveResult::kFailed;
}

}  // namespace

bool CreateFolders(const std::string& path) {
  if (path.empty()) return false;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    const std::string prefix = path.substr(0, pos);
    if (prefix.empty() || prefix == "/") continue;
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

CopyResult CopyFileNoReplace(const std::string& from, const std::string& to, unsigned mode) {
  Split target;
  if (!SplitPath(to, &target)) return CopyResult::kFailed;
  struct stat existing {};
  // Checked first so that an installed copy costs no copying at all; the rename below decides
  // for good.
  if (::lstat(to.c_str(), &existing) == 0) return CopyResult::kExists;

  Fd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (source.get() < 0 || ::fstat(source.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return CopyResult::kFailed;
  }
  std::string temp;
  Fd out(CreateTemporary(target, &temp));
  if (out.get() < 0) return CopyResult::kFailed;
  // The copy is not flushed to disk: that would cost several times the copy itself, which a
  // plain cp does not pay either.
  bool ok = CopyContent(source.get(), out.get()) && ::fchmod(out.get(), mode & 07777) == 0;
  ok = out.Close() && ok;
  CopyResult result = CopyResult::kFailed;
  if (ok) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return CopyResult::kCopied;
    }
    if (errno == EEXIST) {
      result = CopyResult::kExists;
    } else if (errno == EINVAL || errno == ENOSYS) {
      // A file system without the no-replace rename: a hard link fails just the same on an
      // existing name.
      if (::link(temp.c_str(), to.c_str()) == 0) {
        result = CopyResult::kCopied;
      } else if (errno == EEXIST) {
        result = CopyResult::kExists;
      }
    }
  }
  ::unlink(temp.c_str());
  return result;
}

bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string* bytes) {
  bytes->clear();
  Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<unsigned long long>(st.st_size) > maxBytes) {
    return false;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (bytes->size() + static_cast<size_t>(n) > maxBytes) return false;
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

std::string RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string out(resolved);
  std::free(resolved);
  return out;
}

RemoveResult RemoveFileInside(const std::string& root, const std::string& path) {
  return RemoveInside(root, path, Kind::kFile);
}

RemoveResult RemoveTreeInside(const std::string& root, const std::string& path) {
  return RemoveInside(root, path, Kind::kTree);
}

RemoveResult RemoveEmptyFolderInside(const std::string& root, const std::string& path) {
  return RemoveInside(root, path, Kind::kEmptyFolder);
}

}  // namespace platform
