// Putting a file's content in place whole, and the lock that keeps read-modify-writes of files
// in one folder from interleaving, across threads and processes.
//
// Every file the program rewrites goes through ReplaceFile: its bytes go to a temporary file in
// the same folder, which is then renamed to its name. A full disk, a read-only folder or a crash
// part-way therefore leaves the old file (or none) at the name, never a truncated one, and a
// reader sees either the old content or the new, never a mix.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class Flush {
  // Nothing is forced to the disk: for files that are written again when they are lost.
  kNothing,
  // The content reaches the disk before it takes the name, so a crash leaves the old file or the
  // new one, never an empty one.
  kContent,
  // And the new name too: the change survives a crash. The content is flushed before the call
  // returns; the folder holding the new name is flushed by a background thread right after it
  // returns (so the caller waits for one flush, not two), or, inside a FlushBatch, when the
  // batch ends. A crash in between leaves the old file whole. FlushPendingNames waits for the
  // background flushes; a process that ends normally waits for them by itself.
  kContentAndName,
};

struct ReplaceOptions {
  unsigned mode = 0644;  // permission bits of the new file
  Flush flush = Flush::kContent;
  // The file being replaced, as it was read: its permission bits (instead of `mode`) and, where
  // the process may give them, its owner carry over.
  const struct stat* previous = nullptr;
};

// Puts `bytes` at `path`, replacing what was there. False, with the old file (or none) left in
// place and no temporary file behind, when the folder is missing or cannot be written. `path`
// is taken as it stands: a symbolic link at it is replaced, not written through.
bool ReplaceFile(const std::string& path, std::string_view bytes, const ReplaceOptions& options);

// Returns once every folder flush that writes outside a batch left to the background is done.
void FlushPendingNames();

// The folder part of `path` ("." for a bare name, "/" for a file in the root folder).
std::string FolderOfPath(const std::string& path);

// While a batch lives on a thread, ReplaceFile with Flush::kContentAndName on that thread flushes
// the content of each file at once but each folder's names only once, when the batch ends: a
// run of writes (the settings saved at exit, the installation's keys) costs one folder flush
// instead of one per write. Work registered with AtBatchEnd (the settings store's held-back
// writes, see WriteProfileString) runs when the batch ends, before those folder flushes. Batches
// nest; the outermost one does the work. A crash before the end of a batch can lose the batch's
// changes, never a file's content.
class FlushBatch {
 public:
  FlushBatch();
  // Ends the batch if End has not.
  ~FlushBatch();
  FlushBatch(const FlushBatch&) = delete;
  FlushBatch& operator=(const FlushBatch&) = delete;

  // Ends the batch now. The outermost batch runs the work held back for it and flushes the
  // folders, and answers false when any of that work failed (a held-back write that did not
  // reach its file); an inner batch leaves all that to the outermost one and answers true.
  bool End();

 private:
  bool ended_ = false;
};

// Whether a FlushBatch lives on this thread.
bool InFlushBatch();

// Runs `work` when this thread's outermost batch ends, before the batch's folders are flushed
// (ReplaceFile calls in it are part of the batch); outside a batch it runs at once. Its answer
// joins the batch's (see FlushBatch::End).
bool AtBatchEnd(std::function<bool()> work);

// An advisory lock on a folder, held while it lives, for one read-modify-write of a file in it.
// Threads and processes that take the lock on the same folder run one after another, so none
// rebuilds a file from content that lacks another's change. The folder itself is locked, so no
// lock file is left beside the files. Where the folder cannot be opened or its file system has no
// locks, `Held()` is false and the caller goes on unlocked: a missing folder fails the write on
// its own, and a write is never refused only for want of a lock.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
