// The settings store's file side on Win32.
#include "platform/IniFile.h"

#include "platform/win32/api/Files.h"

namespace platform::ini {

FileState ReadWholeFile(const std::string& path, std::string* text, struct stat* info) {
  text->clear();
  if (path.empty()) return FileState::kMissing;
  uint64_t size = 0;
  const w32::Handle file = w32::OpenFileForReading(path, &size);
  if (file == w32::kNoHandle) {
    return w32::LastError() == w32::Error::kNotFound ? FileState::kMissing : FileState::kUnreadable;
  }
  FileState state = FileState::kUnreadable;
  if (size <= kMaxFileBytes) {
    // One byte more than the size, so the next read sees the end; a file growing under us is
    // read on to its end.
    text->resize(static_cast<size_t>(size) + 1);
    size_t used = 0;
    for (;;) {
      if (used == text->size()) {
        if (text->size() > kMaxFileBytes) break;
        text->resize(text->size() * 2);
      }
      const int64_t n = w32::ReadAt(file, used, text->data() + used, text->size() - used);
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
  if (info != nullptr) {
    // What Windows has of the permission bits is the read-only attribute.
    const std::optional<w32::EntryInfo> entry = w32::InfoAt(path);
    *info = {};
    info->st_mode = S_IFREG | (entry && entry->readOnly ? 0444 : 0666);
    info->st_size = static_cast<decltype(info->st_size)>(size);
  }
  w32::Close(file);
  return state;
}

std::string WriteTarget(const std::string& path) {
  const std::optional<w32::EntryInfo> entry = w32::InfoAt(path);
  if (!entry || !entry->reparsePoint) return path;
  const w32::Handle opened = w32::OpenExisting(path);
  std::string target = w32::FinalPath(opened);
  w32::Close(opened);
  return target;
}

// The read-only attribute. A file whose security forbids this user to write it fails at the
// replace instead, which leaves it as it was all the same.
bool ReadOnly(const std::string&, const struct stat& info) {
  return (info.st_mode & 0222) == 0;
}

bool CanCreateIn(const std::string& folder) {
  const w32::Handle opened = w32::OpenFolder(folder, true);
  w32::Close(opened);
  return opened != w32::kNoHandle;
}

}  // namespace platform::ini
