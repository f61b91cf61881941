// File operations of installing and uninstalling on Win32. Removals open what they remove with
// FILE_FLAG_OPEN_REPARSE_POINT and delete it through that handle, so the entry checked is the
// entry removed, and a symbolic link or a junction is removed as the link it is: what it leads
// to is never entered.
#include "platform/InstallFiles.h"

#include <random>
#include <vector>

#include "platform/win32/api/Files.h"

namespace platform {
namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// A path Windows takes as absolute: "C:/...", "C:\...", "\\server\share\..." or "\\?\...".
bool IsAbsolute(const std::string& path) {
  const bool drive = path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') &&
                     path[1] == ':' && IsSeparator(path[2]);
  return drive || (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]));
}

struct Split {
  std::string folder;
  std::string name;
};

// The folder and the last component of an absolute path; nothing usable for a relative path,
// a path ending in a separator, or a last component that is "." or ".." or names a stream.
bool SplitPath(const std::string& path, Split* out) {
  if (!IsAbsolute(path)) return false;
  const size_t slash = path.find_last_of("/\\");
  out->name = path.substr(slash + 1);
  out->folder = path.substr(0, slash);
  if (out->folder.size() == 2 && out->folder[1] == ':') out->folder += '/';
  return !out->name.empty() && out->name != "." && out->name != ".." &&
         out->name.find(':') == std::string::npos;
}

class Handle {
 public:
  explicit Handle(w32::Handle h) : h_(h) {}
  ~Handle() { w32::Close(h_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  w32::Handle get() const { return h_; }

 private:
  w32::Handle h_;
};

std::string Suffix() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  uint64_t n = random();
  for (int i = 0; i < 16; ++i, n >>= 4) out += kHex[n & 15];
  return out;
}

bool CopyContent(w32::Handle from, w32::Handle to) {
  std::vector<char> buffer(size_t{1} << 20);
  for (uint64_t offset = 0;;) {
    const int64_t n = w32::ReadAt(from, offset, buffer.data(), buffer.size());
    if (n < 0) return false;
    if (n == 0) return true;
    if (!w32::WriteAll(to, buffer.data(), static_cast<size_t>(n))) return false;
    offset += static_cast<uint64_t>(n);
  }
}

// Whether the final path `folder` is `root` or lies below it (both final paths, so every
// spelling and every link is already resolved).
bool Within(const std::string& folder, const std::string& root) {
  if (root.empty()) return false;
  const bool rootEnds = IsSeparator(root.back());
  return folder == root ||
         (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
          (rootEnds || IsSeparator(folder[root.size()])));
}

// Empties and removes the open folder `folder` (named `path`) without following links.
bool RemoveTreeAt(w32::Handle folder, const w32::EntryInfo& info, const std::string& path,
                  int depth) {
  if (depth > 64) return false;
  std::vector<std::string> names;
  bool ok = w32::ListFolder(folder, &names);
  for (const std::string& name : names) {
    const std::string child = path + "\\" + name;
    w32::EntryInfo childInfo;
    const Handle entry(w32::OpenEntryForDelete(child, &childInfo));
    if (entry.get() == w32::kNoHandle) {
      ok = false;
      continue;
    }
    if (childInfo.folder && !childInfo.reparsePoint) {
      ok = RemoveTreeAt(entry.get(), childInfo, child, depth + 1) && ok;
    } else {
      ok = w32::DeleteOpenEntry(entry.get(), childInfo) && ok;
    }
  }
  return ok && w32::DeleteOpenEntry(folder, info);
}

enum class Kind { kFile, kTree, kEmptyFolder };

RemoveResult RemoveInside(const std::string& root, const std::string& path, Kind kind) {
  Split split;
  if (!SplitPath(path, &split)) return RemoveResult::kRefused;
  // The folder stays open while the removal works in it: it cannot be renamed or removed
  // meanwhile, so its final path keeps naming the folder that was checked.
  const Handle parent(w32::OpenFolder(split.folder, true));
  if (parent.get() == w32::kNoHandle) {
    return w32::LastError() == w32::Error::kNotFound ? RemoveResult::kMissing
                                                     : RemoveResult::kRefused;
  }
  const std::string folder = w32::FinalPath(parent.get());
  const Handle rootHandle(w32::OpenFolder(root, true));
  if (folder.empty() || !Within(folder, w32::FinalPath(rootHandle.get()))) {
    return RemoveResult::kRefused;
  }
  const std::string target = folder + "\\" + split.name;
  w32::EntryInfo info;
  const Handle entry(w32::OpenEntryForDelete(target, &info));
  if (entry.get() == w32::kNoHandle) {
    return w32::LastError() == w32::Error::kNotFound ? RemoveResult::kMissing
                                                     : RemoveResult::kFailed;
  }
  const bool realFolder = info.folder && !info.reparsePoint;
  bool ok = false;
  switch (kind) {
    case Kind::kFile:
      if (realFolder) return RemoveResult::kRefused;
      ok = w32::DeleteOpenEntry(entry.get(), info);
      break;
    case Kind::kTree:
      if (info.reparsePoint) {
        ok = w32::DeleteOpenEntry(entry.get(), info);
      } else if (!info.folder) {
        return RemoveResult::kRefused;
      } else {
        ok = RemoveTreeAt(entry.get(), info, target, 0);
      }
      break;
    case Kind::kEmptyFolder:
      // A link to a folder is not a folder here, as on POSIX.
      if (!realFolder) return RemoveResult::kRefused;
      ok = w32::DeleteOpenEntry(entry.get(), info);
      break;
  }
  return ok ? RemoveResult::kRemoved : RemoveResult::kFailed;
}

}  // namespace

bool CreateFolders(const std::string& path) {
  if (path.empty()) return false;
  // Each folder on the way is made if it is missing; a prefix that is no folder of its own (a
  // drive, a server, the "\\?\" prefix) just fails to be made. What counts is the end.
  for (size_t pos = path.find_first_of("/\\", 1); pos != std::string::npos;
       pos = path.find_first_of("/\\", pos + 1)) {
    const std::string prefix = path.substr(0, pos);
    if (prefix.size() > 2 || (prefix.size() == 2 && prefix[1] != ':')) w32::CreateFolder(prefix);
  }
  w32::CreateFolder(path);
  const Handle folder(w32::OpenFolder(path, true));
  return folder.get() != w32::kNoHandle;
}

CopyResult CopyFileNoReplace(const std::string& from, const std::string& to, unsigned mode) {
  Split target;
  if (!SplitPath(to, &target)) return CopyResult::kFailed;
  // Checked first so that an installed copy costs no copying at all; the move below decides for
  // good.
  if (w32::InfoAt(to)) return CopyResult::kExists;
  const Handle source(w32::OpenFileForReading(from, nullptr));
  if (source.get() == w32::kNoHandle) return CopyResult::kFailed;
  const std::string temp = target.folder + (IsSeparator(target.folder.back()) ? "" : "/") + "." +
                           target.name.substr(0, 200) + "." + Suffix();
  bool ok;
  {
    // Without any write bit the copy is read-only, which is what Windows has of the bits.
    const Handle out(w32::CreateNewFile(temp, (mode & 0222) == 0));
    if (out.get() == w32::kNoHandle) return CopyResult::kFailed;
    // Not flushed to disk, as a plain copy is not.
    ok = CopyContent(source.get(), out.get());
  }
  CopyResult result = CopyResult::kFailed;
  if (ok) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails on any existing name.
    if (w32::Move(temp, to, false, false)) return CopyResult::kCopied;
    if (w32::LastError() == w32::Error::kExists) result = CopyResult::kExists;
  }
  w32::DeleteFileAt(temp);
  return result;
}

bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string* bytes) {
  bytes->clear();
  uint64_t size = 0;
  const Handle in(w32::OpenFileForReading(path, &size));
  if (in.get() == w32::kNoHandle || size > maxBytes) return false;
  char buffer[65536];
  for (uint64_t offset = 0;;) {
    const int64_t n = w32::ReadAt(in.get(), offset, buffer, sizeof(buffer));
    if (n < 0) return false;
    if (n == 0) return true;
    if (bytes->size() + static_cast<size_t>(n) > maxBytes) return false;
    bytes->append(buffer, static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
}

// The final path in the program's own form: "C:/Users/..." (or "//server/share/..."), without
// the "\\?\" prefix GetFinalPathNameByHandleW gives it.
std::string RealPath(const std::string& path) {
  const Handle opened(w32::OpenExisting(path));
  std::string out = w32::FinalPath(opened.get());
  if (out.starts_with("\\\\?\\UNC\\")) {
    out = "\\\\" + out.substr(8);
  } else if (out.starts_with("\\\\?\\")) {
    out = out.substr(4);
  }
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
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
