// Putting a file in place whole, and the folder lock, on Win32. The batches are the portable
// platform/FlushBatch.cpp.
//
// The new content goes to a temporary file in the same folder, is flushed (FlushFileBuffers)
// and then takes the name with MoveFileExW(MOVEFILE_REPLACE_EXISTING), with
// MOVEFILE_WRITE_THROUGH when the name must survive a crash: the move is one rename on one
// volume, so a reader sees the old file or the new one, and write-through returns once the
// rename is on the disk. ReplaceFileW is not used: it wants the old file to exist, merges the old
// file's attributes, streams and security into the new one, and has failure modes that leave the
// name empty with the content under a backup name; a link at the name is followed by neither.
#include "platform/FileReplace.h"

#include <atomic>
#include <cstdio>
#include <random>

#include "platform/FlushBatchState.h"
#include "platform/win32/api/Files.h"

namespace platform {
namespace {

// A suffix no other writer picks: random per thread, counted within it.
std::string TemporarySuffix() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char text[24];
  std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(random()));
  return text;
}

// A folder's final path as a lock name: every spelling of the folder (another case, a short
// name, a path through a junction) comes to the same name. Hashed, since a mutex name is
// limited in length and takes no "\"; two folders that share a hash only wait for each other.
std::string LockName(const std::string& finalPath) {
  uint64_t hash = 1469598103934665603ull;
  for (const char c : finalPath) {
    const auto b = static_cast<unsigned char>(c);
    hash = (hash ^ (b >= 'a' && b <= 'z' ? b - 32 : b)) * 1099511628211ull;
  }
  char text[64];
  std::snprintf(text, sizeof(text), "Local\\mrvq.FolderLock.%016llx",
                static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

namespace detail {

// Every move that must survive a crash was written through when it was made: there is no
// folder flush left to do (Windows offers none to a normal process).
void FlushNames(const std::string&) {}

}  // namespace detail

void FlushPendingNames() {}

bool ReplaceFile(const std::string& path, std::string_view bytes, const ReplaceOptions& options) {
  const size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  const std::string folder = FolderOfPath(path);
  const bool readOnly =
      ((options.previous != nullptr ? options.previous->st_mode : options.mode) & 0222) == 0;
  // Named after the file, so a leftover one can be told apart, and made exclusively, so nothing
  // planted at that name can receive the bytes.
  std::string temp;
  w32::Handle file = w32::kNoHandle;
  for (int attempt = 0; attempt < 16 && file == w32::kNoHandle; ++attempt) {
    temp =
        (folder == "/" || folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/") +
        "." + name.substr(0, 200) + "." + TemporarySuffix();
    file = w32::CreateNewFile(temp, readOnly);
    if (file == w32::kNoHandle && w32::LastError() != w32::Error::kExists) break;
  }
  if (file == w32::kNoHandle) return false;
  bool ok = w32::WriteAll(file, bytes.data(), bytes.size());
  if (ok && options.flush != Flush::kNothing) ok = w32::Flush(file);
  w32::Close(file);
  const bool writeThrough = options.flush == Flush::kContentAndName;
  // A read-only file at the name refuses the move; a POSIX rename replaces it, and so does this,
  // giving the attribute back if the move still fails.
  const std::optional<w32::EntryInfo> old = w32::InfoAt(path);
  const bool wasReadOnly = old && old->readOnly && !old->folder && !old->reparsePoint;
  const bool cleared = ok && wasReadOnly && w32::SetReadOnly(path, false);
  ok = ok && (!wasReadOnly || cleared) && w32::Move(temp, path, true, writeThrough);
  if (!ok && cleared) w32::SetReadOnly(path, true);
  if (!ok) {
    w32::DeleteFileAt(temp);
    return false;
  }
  return true;
}

FolderLock::FolderLock(const std::string& folder) {
  // Windows locks byte ranges of files, and a folder is not one, so the lock is a named mutex
  // of the folder's final path: no lock file beside the files, and the system releases it when
  // its holder ends. A mutex is held by a thread, so two threads of one process exclude each
  // other just as two processes do.
  const w32::Handle opened = w32::OpenFolder(folder, true);
  const std::string finalPath = w32::FinalPath(opened);
  w32::Close(opened);
  if (finalPath.empty()) return;
  const w32::Handle mutex = w32::TakeNamedMutex(LockName(finalPath));
  fd_ = mutex == w32::kNoHandle ? -1 : static_cast<int>(mutex);
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) w32::ReleaseNamedMutex(static_cast<w32::Handle>(fd_));
}

}  // namespace platform
