// The steps of cache clearing that depend on the system, for Linux: the process's own free heap
// and the page engine's memory, the engine's caches, and the descent through the cache folder
// over open folder descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ascii.h"
#include "platform/Browser.h"
#include "platform/Platform.h"
#include "ui/launcher/CacheClearing.h"

namespace {

// Deeper folders than this are left alone: each level holds one open descriptor.
constexpr int kMaxDepth = 256;

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool IsDesktopIni(const char* name) {
  return platform::AsciiEqualsIgnoreCase(name, "desktop.ini");
}

// A read-only folder's contents cannot go; its owner gets to write (and list) it first.
void MakeOwnerWritable(int fd, const struct stat& st) {
  if ((st.st_mode & S_IRWXU) != S_IRWXU && st.st_uid == ::getuid()) {
    ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
  }
}

// The mount a folder belongs to. A bind mount of a folder of the same file system shares its
// device number, so the device alone does not tell the mounts apart; the mount's id does, where
// the kernel reports it (from Linux 5.8). Where it does not, the device still tells another file
// system apart.
struct Mount {
  dev_t device = 0;
  std::optional<uint64_t> id;
};

Mount MountOf(int fd, const struct stat& st) {
  Mount mount;
  mount.device = st.st_dev;
  struct statx stx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) == 0 &&
      (stx.stx_mask & STATX_MNT_ID) != 0) {
    mount.id = stx.stx_mnt_id;
  }
  return mount;
}

bool SameMount(const Mount& a, const Mount& b) {
  if (a.device != b.device) return false;
  return !a.id || !b.id || *a.id == *b.id;
}

// Opens the folder `name` of the folder `parentFd` without following a link; a folder its owner
// may not even list is given owner permissions first.
int OpenFolderAt(int parentFd, const char* name) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(parentFd, name, kFlags);
  if (fd < 0 && errno == EACCES) {
    struct stat st {};
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid() &&
        ::fchmodat(parentFd, name, (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0) {
      fd = ::openat(parentFd, name, kFlags);
    }
  }
  return fd;
}

// Deletes what the open folder `fd` holds, except "desktop.ini" files and the folders that keep
// one; takes over `fd`. Names are always taken relative to an open folder, so nothing is looked
// up through a path again and a link is never followed. The descent stays on the mount `top` of
// the cache folder.
void EmptyFolder(int fd, const Mount& top, int depth) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  // The folder is read whole before anything goes, as rm does: deleting while reading makes the
  // file system rebalance the listing under the reader.
  struct Entry {
    std::string name;
    unsigned char type;
  };
  std::vector<Entry> entries;
  while (const dirent* e = ::readdir(dir)) {
    if (IsDotOrDotDot(e->d_name) || IsDesktopIni(e->d_name)) continue;
    entries.push_back({e->d_name, e->d_type});
  }
  for (const Entry& e : entries) {
    const char* name = e.name.c_str();
    bool folder = e.type == DT_DIR;
    if (e.type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      folder = S_ISDIR(st.st_mode);
    }
    if (!folder) {
      // Files, links (the link itself, never its target), sockets, pipes. A file being written
      // goes too: its writer keeps its descriptor and the data vanishes when it lets go.
      ::unlinkat(fd, name, 0);
      continue;
    }
    if (depth >= kMaxDepth) continue;
    const int sub = OpenFolderAt(fd, name);
    if (sub < 0) continue;
    struct stat st {};
    if (::fstat(sub, &st) != 0 || !SameMount(MountOf(sub, st), top)) {
      // Whatever is mounted inside the cache (another file system, or a folder from elsewhere
      // bind-mounted here) is not the cache: neither its contents nor the mount point go.
      ::close(sub);
      continue;
    }
    MakeOwnerWritable(sub, st);
    EmptyFolder(sub, top, depth + 1);
    // Fails, as it should, for a folder that kept a desktop.ini.
    ::unlinkat(fd, name, AT_REMOVEDIR);
  }
  ::closedir(dir);
}

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return "";
  return buffer;
}

}  // namespace

void TrimWorkingSets() {
  // This platform lets a program trim only what is its own: its free heap pages, and the page
  // engine's processes, which drop their memory caches and give free pages back.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // (A sanitizer's allocator stands in for the C library's heap, whose arenas a trim would then
  // walk while other threads end; it aborted a test now and then.)
  ::malloc_trim(0);
#endif
  platform::ClearWebsiteData(platform::kWebsiteMemoryCache);
  platform::TrimWebProcesses();
}

bool ClearUrlCache() {
  // Only what the engine keeps as a cache of responses goes. What pages keep for the player
  // (cookies with the login, local and session storage, IndexedDB, service-worker registrations)
  // and what a site asked to be remembered (HSTS) are no cache and stay.
  return platform::ClearWebsiteData(kEngineCaches);
}

std::optional<std::string> CacheFolderToClear(const std::string& folder, const std::string& home) {
  if (folder.empty() || folder[0] != '/') return std::nullopt;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  const std::string real = RealPath(folder);
  if (real.empty() || real == "/") return std::nullopt;
  if (!home.empty()) {
    std::string realHome = RealPath(home);
    if (realHome.empty()) realHome = home;
    if (realHome == real || realHome.starts_with(real + "/")) return std::nullopt;
  }
  return real;
}

bool DeleteFolderContents(const std::string& folder) {
  if (folder.empty() || folder[0] != '/' || folder == "/") return false;
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(folder.c_str(), kFlags);
  if (fd < 0 && errno == EACCES) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        ::fchmodat(AT_FDCWD, folder.c_str(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) ==
            0) {
      fd = ::open(folder.c_str(), kFlags);
    }
  }
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  MakeOwnerWritable(fd, st);
  EmptyFolder(fd, MountOf(fd, st), 0);
  return true;
}
