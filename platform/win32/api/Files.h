// Files and folders through Win32, in plain C++ for the platform layer's Windows files. Paths are
// UTF-8 and may use "/" or "\" (both become "\" at the call, which the "\\?\" form needs).
//
// Handles are Win32 handles carried as intptr_t; kNoHandle (INVALID_HANDLE_VALUE) is none. A
// 64-bit process's kernel handles are 32-bit values (Windows keeps them so for 32-bit
// interoperability and documents that truncating and sign-extending them is safe), so a caller
// may keep one in an int.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace w32 {

using Handle = intptr_t;
inline constexpr Handle kNoHandle = -1;

void Close(Handle handle);

// The last error of this thread, reduced to what callers tell apart.
enum class Error { kNone, kNotFound, kExists, kAccessDenied, kNotEmpty, kOther };
Error LastError();

struct EntryInfo {
  bool folder = false;
  bool reparsePoint = false;  // a symbolic link, a junction, another reparse point
  bool readOnly = false;
  bool regularFile = false;  // a disk file that is not a folder
  uint64_t size = 0;
};

// Opens an existing file for reading (folders, devices and pipes are refused without waiting).
// Others may read, write, rename or delete it meanwhile, as on POSIX.
Handle OpenFileForReading(const std::string& path, uint64_t* size);
// Reads up to `n` bytes at `offset`; the bytes read, 0 at the end, -1 on an error.
int64_t ReadAt(Handle file, uint64_t offset, void* buffer, size_t n);

// Opens a folder. `followLink` false refuses a reparse point at `path` itself. The folder cannot
// be renamed or removed while the handle is open (nor can any folder above it), so a path made
// from FinalPath keeps naming it.
Handle OpenFolder(const std::string& path, bool followLink);
// Opens an existing file or folder to ask about it (links are followed).
Handle OpenExisting(const std::string& path);
// The path of an open file or folder with every link resolved, in the "\\?\C:\..." form (""
// when it cannot be told).
std::string FinalPath(Handle handle);

// Creates a new file that did not exist (a reparse point at the name counts as existing and is
// not followed), open for writing.
Handle CreateNewFile(const std::string& path, bool readOnly);
bool WriteAll(Handle file, const void* data, size_t n);
bool Flush(Handle file);
// File times in 100-nanosecond ticks since 1601 (the unit of FILETIME).
bool SetTimes(Handle file, int64_t access, int64_t write);

// What is at `path` itself (a link is not followed); nothing when there is nothing.
std::optional<EntryInfo> InfoAt(const std::string& path);
bool CreateFolder(const std::string& path);
// Removes a file or a file's symbolic link (a read-only file loses that attribute first).
bool DeleteFileAt(const std::string& path);
// Removes an empty folder, or a junction or folder link itself (never what it leads to).
bool RemoveFolderAt(const std::string& path);
// MoveFileExW on one volume; `replace` lets it replace a file (never a folder) at `to`;
// `writeThrough` returns once the move is on the disk.
bool Move(const std::string& from, const std::string& to, bool replace, bool writeThrough);
bool SetReadOnly(const std::string& path, bool readOnly);
std::string CurrentFolder();

// Moves the file at `path` to a fresh name in the user's temporary folder (GetTempFileNameW
// makes the name, so no other file is ever replaced); a running program's image may be moved
// this way, though not deleted. The new path ("/" separators), "" when it could not be moved.
std::string MoveToTempFolder(const std::string& path);

// Opens what is at `path` itself for deleting, a reparse point as such.
Handle OpenEntryForDelete(const std::string& path, EntryInfo* info);
// Marks the open entry deleted (a read-only file loses the attribute first); it goes when the
// last handle closes. A folder must be empty.
bool DeleteOpenEntry(Handle entry, const EntryInfo& info);
// The names in an open folder, without "." and "..".
bool ListFolder(Handle folder, std::vector<std::string>* names);

// A local wall-clock time, converted by the time-zone rules the system has for that year
// (daylight saving included), as ticks since 1601 UTC. The fields must be in range.
std::optional<int64_t> LocalToUtc(int year, int month, int day, int hour, int minute, int second);

// A named mutex of this session, taken (waited for); kNoHandle when none can be made. Released
// and closed by ReleaseMutex below, on the thread that took it.
Handle TakeNamedMutex(const std::string& name);
void ReleaseNamedMutex(Handle mutex);

}  // namespace w32
