#include "platform/FileReplace.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/FlushBatchState.h"
#include "platform/Posix.h"

namespace platform {
namespace {

// The rename is the commit: once it is done the new content is in place and cannot be taken
// back, so a folder that refuses the flush (some file systems do) still counts as written.
void FlushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The folders whose new names a lone write (outside a batch) left for the background: the
// caller gets its answer once the file is renamed, and one thread, started with the first such
// write and kept for the process's life, flushes them right after, one flush for every folder
// written meanwhile. The thread also lets go of the replaced files: a write holds the old file
// open across its rename, so that the file system frees the old file's blocks when the thread
// closes it, not inside the rename the caller waits for (on ext4 that is most of a rename's
// time). The state is made once and never freed, so the thread may still be parked on it while
// the process ends.
struct PendingNames {
  std::mutex mutex;
  std::condition_variable work;  // folders were added
  std::condition_variable done;  // the folders taken were flushed
  std::set<std::string> folders;
  std::vector<int> replaced;  // open descriptors of replaced files, closed after the flush
  bool started = false;       // the thread runs
  bool flushing = false;      // it flushes folders it took from `folders`
};

// A child forked from the process has no flusher thread and should start none (it has only the
// thread that forked, and other threads may have held locks at the fork): it never touches the
// shared state, and its writes flush their folders themselves. What the parent left for the
// flush stays the parent's to flush.
bool inForkedChild = false;
void ChildAfterFork() {
  inForkedChild = true;
}

PendingNames& Pending() {
  static PendingNames* const pending = [] {
    ::pthread_atfork(nullptr, nullptr, ChildAfterFork);
    // The writes a process made are on the disk when it ends normally.
    std::atexit(FlushPendingNames);
    return new PendingNames;
  }();
  return *pending;
}

[[noreturn]] void FlushPendingNamesInBackground(PendingNames* pending) {
  std::unique_lock lock(pending->mutex);
  for (;;) {
    pending->work.wait(lock, [&] { return !pending->folders.empty(); });
    std::set<std::string> folders = std::move(pending->folders);
    pending->folders.clear();
    std::vector<int> replaced = std::move(pending->replaced);
    pending->replaced.clear();
    pending->flushing = true;
    lock.unlock();
    for (const std::string& folder : folders) FlushFolder(folder);
    for (const int fd : replaced) ::close(fd);
    lock.lock();
    pending->flushing = false;
    pending->done.notify_all();
  }
}

// `replaced` is the replaced file held open (or -1), closed once the folder is flushed.
void FlushNamesSoon(const std::string& folder, int replaced) {
  if (!inForkedChild) {
    PendingNames& pending = Pending();
    const std::lock_guard lock(pending.mutex);
    if (!pending.started) {
      try {
        std::thread(FlushPendingNamesInBackground, &pending).detach();
        pending.started = true;
      } catch (const std::system_error&) {
        // No thread to be had now: this write waits for its flush, a later one tries again.
      }
    }
    if (pending.started) {
      pending.folders.insert(folder);
      if (replaced >= 0) pending.replaced.push_back(replaced);
      pending.work.notify_one();
      return;
    }
  }
  // No flusher: the write waits for its own flush.
  FlushFolder(folder);
  if (replaced >= 0) ::close(replaced);
}

}  // namespace

namespace detail {

void FlushNames(const std::string& folder) {
  FlushFolder(folder);
}

}  // namespace detail

void FlushPendingNames() {
  if (inForkedChild) return;
  PendingNames& pending = Pending();
  std::unique_lock lock(pending.mutex);
  pending.done.wait(lock, [&] { return pending.folders.empty() && !pending.flushing; });
}

bool ReplaceFile(const std::string& path, std::string_view bytes, const ReplaceOptions& options) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  const std::string folder = FolderOfPath(path);
  // Named after the file, so a leftover one can be told apart; the name is cut so the temporary
  // name fits in a folder entry even for a long file name. mkostemp creates it exclusively, so
  // nothing planted at that name can receive the bytes.
  std::string temp = (folder == "/" ? "" : folder) + "/." + name.substr(0, 200) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;

  bool ok = posix::WriteAll(fd, bytes);
  if (ok && options.previous != nullptr) {
    // Best effort: only a privileged process can give a file away, and a file that changes
    // owner is still a correct file.
    const struct stat& old = *options.previous;
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  } else if (ok) {
    // mkstemp creates 0600; the umask cannot be read without setting it, which would race with
    // other threads creating files, so the caller names the bits.
    ok = ::fchmod(fd, options.mode & 07777) == 0;
  }
  if (ok && options.flush != Flush::kNothing) ok = ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  // A lone write that flushes the name holds the file it replaces (the file itself, never what a
  // link leads to), for the background to let go of (see PendingNames).
  const bool lone = options.flush == Flush::kContentAndName && detail::BatchDepth() == 0;
  const int replaced = ok && lone ? ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    if (replaced >= 0) ::close(replaced);
    ::unlink(temp.c_str());
    return false;
  }
  if (lone) {
    FlushNamesSoon(folder, replaced);
  } else if (options.flush == Flush::kContentAndName) {
    detail::FlushAtBatchEnd(folder);
  }
  return true;
}

FolderLock::FolderLock(const std::string& folder) {
  // Each lock opens the folder anew: flock locks belong to the open file, so two threads of one
  // process exclude each other just as two processes do.
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // A file system without locks: the write goes on unlocked, as it would have without one.
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

FolderLock::~FolderLock() {
  // Closing the folder releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
