#include "platform/win32/api/Files.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/win32/api/Wide.h"
#include "platform/win32/api/WinApi.h"

namespace w32 {
namespace {

HANDLE H(Handle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

Handle Of(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE || handle == nullptr ? kNoHandle
                                                             : reinterpret_cast<Handle>(handle);
}

// The path as the W calls take it: UTF-16 with "\" throughout (the "\\?\" form takes no "/").
std::wstring Native(const std::string& path) {
  std::wstring wide = Widen(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

EntryInfo InfoFromAttributes(DWORD attributes, uint64_t size) {
  EntryInfo info;
  info.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.reparsePoint = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  info.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  info.regularFile = !info.folder && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
  info.size = size;
  return info;
}

bool InfoOfHandle(HANDLE handle, EntryInfo* info) {
  BY_HANDLE_FILE_INFORMATION data{};
  if (!GetFileInformationByHandle(handle, &data)) return false;
  *info = InfoFromAttributes(data.dwFileAttributes,
                             (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
  return true;
}

}  // namespace

void Close(Handle handle) {
  if (handle != kNoHandle) CloseHandle(H(handle));
}

Error LastError() {
  switch (GetLastError()) {
    case ERROR_SUCCESS:
      return Error::kNone;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return Error::kNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Error::kExists;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return Error::kAccessDenied;
    case ERROR_DIR_NOT_EMPTY:
      return Error::kNotEmpty;
    default:
      return Error::kOther;
  }
}

Handle OpenFileForReading(const std::string& path, uint64_t* size) {
  if (path.empty()) return kNoHandle;
  // Without FILE_FLAG_OVERLAPPED a pipe read would wait; GetFileType below refuses anything but
  // a disk file before any read.
  HANDLE file = CreateFileW(Native(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNoHandle;
  EntryInfo info;
  if (GetFileType(file) != FILE_TYPE_DISK || !InfoOfHandle(file, &info) || info.folder) {
    CloseHandle(file);
    SetLastError(ERROR_ACCESS_DENIED);
    return kNoHandle;
  }
  if (size != nullptr) *size = info.size;
  return Of(file);
}

int64_t ReadAt(Handle file, uint64_t offset, void* buffer, size_t n) {
  if (file == kNoHandle || offset > static_cast<uint64_t>(INT64_MAX)) return -1;
  size_t done = 0;
  while (done < n) {
    OVERLAPPED at{};
    const uint64_t where = offset + done;
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(H(file), static_cast<char*>(buffer) + done, ask, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<int64_t>(done);
}

Handle OpenFolder(const std::string& path, bool followLink) {
  if (path.empty()) return kNoHandle;
  // No FILE_SHARE_DELETE: while this handle lives the folder keeps its name.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE folder =
      CreateFileW(Native(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return kNoHandle;
  EntryInfo info;
  if (!InfoOfHandle(folder, &info) || !info.folder || (!followLink && info.reparsePoint)) {
    CloseHandle(folder);
    SetLastError(ERROR_DIRECTORY);
    return kNoHandle;
  }
  return Of(folder);
}

Handle OpenExisting(const std::string& path) {
  if (path.empty()) return kNoHandle;
  return Of(CreateFileW(Native(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::string FinalPath(Handle handle) {
  if (handle == kNoHandle) return "";
  std::wstring buffer(512, L'\0');
  for (;;) {
    const DWORD n =
        GetFinalPathNameByHandleW(H(handle), buffer.data(), static_cast<DWORD>(buffer.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return "";
    if (n < buffer.size()) {
      buffer.resize(n);
      return Narrow(buffer);
    }
    buffer.resize(n + 1);
  }
}

Handle CreateNewFile(const std::string& path, bool readOnly) {
  if (path.empty()) return kNoHandle;
  // CREATE_NEW fails on any existing name, a link included, so the bytes only reach a new file.
  // A file created read-only still gives this handle the write access it asked for.
  HANDLE file = CreateFileW(
      Native(path).c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr, CREATE_NEW,
      (readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) | FILE_FLAG_OPEN_REPARSE_POINT,
      nullptr);
  return Of(file);
}

bool WriteAll(Handle file, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(H(file), p, ask, &put, nullptr) || put == 0) return false;
    p += put;
    n -= put;
  }
  return true;
}

bool Flush(Handle file) {
  return FlushFileBuffers(H(file)) != 0;
}

bool SetTimes(Handle file, int64_t access, int64_t write) {
  if (access < 0 || write < 0) return false;
  FILETIME a{static_cast<DWORD>(access), static_cast<DWORD>(static_cast<uint64_t>(access) >> 32)};
  FILETIME w{static_cast<DWORD>(write), static_cast<DWORD>(static_cast<uint64_t>(write) >> 32)};
  return SetFileTime(H(file), nullptr, &a, &w) != 0;
}

std::optional<EntryInfo> InfoAt(const std::string& path) {
  if (path.empty()) return std::nullopt;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // Reports the entry itself: a link's own attributes, not its target's.
  if (!GetFileAttributesExW(Native(path).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  return InfoFromAttributes(data.dwFileAttributes,
                            (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

bool CreateFolder(const std::string& path) {
  return !path.empty() && CreateDirectoryW(Native(path).c_str(), nullptr) != 0;
}

bool DeleteFileAt(const std::string& path) {
  if (path.empty()) return false;
  const std::wstring native = Native(path);
  if (DeleteFileW(native.c_str())) return true;
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    SetLastError(error);
    return false;
  }
  // A read-only file goes as a POSIX unlink would take it; the attribute guards its content.
  SetFileAttributesW(native.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (DeleteFileW(native.c_str())) return true;
  SetFileAttributesW(native.c_str(), attributes);
  return false;
}

bool RemoveFolderAt(const std::string& path) {
  return !path.empty() && RemoveDirectoryW(Native(path).c_str()) != 0;
}

bool Move(const std::string& from, const std::string& to, bool replace, bool writeThrough) {
  const DWORD flags =
      (replace ? MOVEFILE_REPLACE_EXISTING : 0) | (writeThrough ? MOVEFILE_WRITE_THROUGH : 0);
  const std::wstring source = Native(from);
  const std::wstring target = Native(to);
  // A file at the name that someone holds open without FILE_SHARE_DELETE (a reader, a virus
  // scanner, the indexer) refuses the replace for as long as it is open, which is mostly a
  // moment: the move is tried again for about two seconds before it counts as failed.
  const ULONGLONG deadline = GetTickCount64() + 2000;
  for (;;) {
    if (MoveFileExW(source.c_str(), target.c_str(), flags)) return true;
    const DWORD error = GetLastError();
    if (!replace || GetTickCount64() > deadline ||
        (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)) {
      SetLastError(error);
      return false;
    }
    Sleep(1);
  }
}

std::string MoveToTempFolder(const std::string& path) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH) return {};
  // The empty file made for the name is what the move replaces; nothing else can be there.
  wchar_t target[MAX_PATH];
  if (GetTempFileNameW(folder, L"uns", 0, target) == 0) return {};
  if (!MoveFileExW(Native(path).c_str(), target, MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    DeleteFileW(target);
    SetLastError(error);
    return {};
  }
  std::string moved = Narrow(target);
  std::replace(moved.begin(), moved.end(), '\\', '/');
  return moved;
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  const std::wstring native = Native(path);
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  DWORD wanted =
      readOnly ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~FILE_ATTRIBUTE_READONLY;
  if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  return wanted == attributes || SetFileAttributesW(native.c_str(), wanted) != 0;
}

std::string CurrentFolder() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return "";
  std::wstring buffer(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, buffer.data());
  if (got == 0 || got >= n) return "";
  buffer.resize(got);
  return Narrow(buffer);
}

Handle OpenEntryForDelete(const std::string& path, EntryInfo* info) {
  if (path.empty()) return kNoHandle;
  HANDLE entry = CreateFileW(
      Native(path).c_str(),
      DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | FILE_LIST_DIRECTORY, kShareAll,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return kNoHandle;
  if (!InfoOfHandle(entry, info)) {
    CloseHandle(entry);
    return kNoHandle;
  }
  return Of(entry);
}

bool DeleteOpenEntry(Handle entry, const EntryInfo& info) {
  FILE_BASIC_INFO basic{};
  if (info.readOnly && !info.folder) {
    // The attribute guards the content, not the name: the file goes as a POSIX unlink takes it.
    if (!GetFileInformationByHandleEx(H(entry), FileBasicInfo, &basic, sizeof(basic))) return false;
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(H(entry), FileBasicInfo, &basic, sizeof(basic))) return false;
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(H(entry), FileDispositionInfo, &disposition,
                                    sizeof(disposition)) != 0;
}

bool ListFolder(Handle folder, std::vector<std::string>* names) {
  names->clear();
  // Read through the open handle: a second open of the folder by name would have to share the
  // delete access this handle may hold, and would name whatever is at the path by then.
  alignas(8) char buffer[64 * 1024];
  for (bool first = true;; first = false) {
    if (!GetFileInformationByHandleEx(
            H(folder), first ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo, buffer,
            sizeof(buffer))) {
      return GetLastError() == ERROR_NO_MORE_FILES;
    }
    for (size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + offset);
      const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(WCHAR));
      if (name != L"." && name != L"..") names->push_back(Narrow(name));
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

std::optional<int64_t> LocalToUtc(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1601 || year > 30827) return std::nullopt;
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(year);
  local.wMonth = static_cast<WORD>(month);
  local.wDay = static_cast<WORD>(day);
  local.wHour = static_cast<WORD>(hour);
  local.wMinute = static_cast<WORD>(minute);
  local.wSecond = static_cast<WORD>(second);
  // The zone's rules for that year (GetTimeZoneInformationForYear reads the dynamic zone's
  // table), so a date in another year than this one gets the daylight saving that applied then.
  TIME_ZONE_INFORMATION zone{};
  SYSTEMTIME utc{};
  const bool converted = GetTimeZoneInformationForYear(static_cast<USHORT>(year), nullptr, &zone)
                             ? TzSpecificLocalTimeToSystemTime(&zone, &local, &utc) != 0
                             : TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) != 0;
  if (!converted) return std::nullopt;
  FILETIME ft{};
  if (!SystemTimeToFileTime(&utc, &ft)) return std::nullopt;
  return static_cast<int64_t>((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
}

Handle TakeNamedMutex(const std::string& name) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, Widen(name).c_str());
  if (mutex == nullptr) return kNoHandle;
  // An abandoned mutex (its holder ended while holding it) is ours now, as a lock of a process
  // that died is released.
  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return kNoHandle;
  }
  return Of(mutex);
}

void ReleaseNamedMutex(Handle mutex) {
  if (mutex == kNoHandle) return;
  ReleaseMutex(H(mutex));
  CloseHandle(H(mutex));
}

}  // namespace w32
