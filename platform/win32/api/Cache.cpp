#include "platform/win32/api/Cache.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/win32/api/Wide.h"
#include "platform/win32/api/WinApi.h"
// After <windows.h>, which it needs.
#include <wininet.h>

namespace w32 {
namespace {

// Deeper folders than this are left alone: each level holds its folder open.
constexpr int kMaxDepth = 256;

std::wstring BackslashPath(const std::string& path) {
  std::wstring w = Widen(path);
  std::replace(w.begin(), w.end(), L'/', L'\\');
  return w;
}

bool IsDesktopIni(const wchar_t* name) {
  static constexpr wchar_t kName[] = L"desktop.ini";
  size_t i = 0;
  for (; name[i] != L'\0' && kName[i] != L'\0'; ++i) {
    wchar_t c = name[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != kName[i]) return false;
  }
  return name[i] == L'\0' && kName[i] == L'\0';
}

bool IsDotOrDotDot(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// A URL-cache entry in a buffer the cache sized; the entry holds pointers, so the buffer is
// aligned for them.
struct EntryBuffer {
  std::vector<uint64_t> storage;
  INTERNET_CACHE_ENTRY_INFOW* Resize(DWORD bytes) {
    storage.assign(bytes / sizeof(uint64_t) + 1, 0);
    return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(storage.data());
  }
};

// Opens the folder `path` itself, never what a reparse point there leads to, and keeps it from
// being renamed or deleted (no delete sharing) while it is held: nothing can put a link in its
// place while its contents are being deleted.
HANDLE HoldFolder(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(h);
    return nullptr;
  }
  return h;
}

void ClearReadOnly(const std::wstring& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return;
  attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(path.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes);
}

// Deletes the contents of the held folder `folder`.
bool EmptyFolder(const std::wstring& folder, int depth) {
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return false;
  // The folder is read whole before anything goes.
  struct Entry {
    std::wstring name;
    DWORD attributes;
  };
  std::vector<Entry> entries;
  do {
    if (IsDotOrDotDot(found.cFileName) || IsDesktopIni(found.cFileName)) continue;
    entries.push_back({found.cFileName, found.dwFileAttributes});
  } while (FindNextFileW(find, &found));
  FindClose(find);

  for (const Entry& e : entries) {
    const std::wstring path = folder + L"\\" + e.name;
    ClearReadOnly(path, e.attributes);
    if ((e.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      // A file, or a file's symbolic link (the link goes, its target stays).
      DeleteFileW(path.c_str());
      continue;
    }
    if ((e.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // A junction, a folder's symbolic link or a mounted volume: the link itself goes.
      RemoveDirectoryW(path.c_str());
      continue;
    }
    if (depth >= kMaxDepth) continue;
    HANDLE held = HoldFolder(path);
    if (held == nullptr) continue;  // gone, or replaced by a link since it was listed
    EmptyFolder(path, depth + 1);
    CloseHandle(held);
    // Fails, as it should, for a folder that kept a desktop.ini.
    RemoveDirectoryW(path.c_str());
  }
  return true;
}

}  // namespace

bool ClearUrlCache() {
  EntryBuffer buffer;
  DWORD size = 0;
  HANDLE find = FindFirstUrlCacheEntryW(nullptr, nullptr, &size);
  INTERNET_CACHE_ENTRY_INFOW* entry = nullptr;
  if (find == nullptr && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    entry = buffer.Resize(size);
    find = FindFirstUrlCacheEntryW(nullptr, entry, &size);
  }
  if (find == nullptr) return false;
  for (;;) {
    // Cookies are the player's logins, not a cache: they stay.
    if ((entry->CacheEntryType & COOKIE_CACHE_ENTRY) == 0 && entry->lpszSourceUrlName != nullptr) {
      DeleteUrlCacheEntryW(entry->lpszSourceUrlName);
    }
    size = 0;
    if (FindNextUrlCacheEntryW(find, nullptr, &size) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      break;
    }
    entry = buffer.Resize(size);
    if (!FindNextUrlCacheEntryW(find, entry, &size)) break;
  }
  FindCloseUrlCache(find);
  return true;
}

std::optional<std::string> PlainFolder(const std::string& path) {
  const std::wstring in = BackslashPath(path);
  if (in.empty()) return std::nullopt;
  const DWORD n = GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::nullopt;
  std::wstring full(n, L'\0');
  const DWORD written = GetFullPathNameW(in.c_str(), n, full.data(), nullptr);
  if (written == 0 || written >= n) return std::nullopt;
  full.resize(written);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return std::nullopt;
  }
  return Narrow(full);
}

bool DeleteFolderContents(const std::string& folder) {
  std::wstring path = BackslashPath(folder);
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  if (path.empty()) return false;
  HANDLE held = HoldFolder(path);
  if (held == nullptr) return false;
  const bool listed = EmptyFolder(path, 0);
  CloseHandle(held);
  return listed;
}

}  // namespace w32
