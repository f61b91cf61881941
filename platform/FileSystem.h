// The file-system services the program needs beyond "does it exist": folders, reading a file at
// an offset, and creating files inside a folder so that no name can lead the write elsewhere.
//
// Paths are the platform's own: "/" separates names. Creating inside an open Folder never follows
// a symbolic link and never leaves that folder: a name is one component, and a link found in the
// way is either refused (a folder) or replaced (a file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Backend.h"

namespace platform {

// File times: 100-nanosecond ticks since 1601-01-01 00:00 UTC, the unit archives made on the
// desktop the program was designed for speak.
using FileTime = int64_t;
inline constexpr FileTime kFileTimeTicksPerSecond = 10'000'000;
inline constexpr int64_t kFileTimeUnixEpochSeconds = 11'644'473'600;

inline constexpr FileTime FileTimeFromUnix(int64_t seconds) {
  return (seconds + kFileTimeUnixEpochSeconds) * kFileTimeTicksPerSecond;
}

// A wall-clock time of the local time zone as a file time, by that zone's rules for that date
// (daylight saving included). Out-of-range fields roll over (month 13 is January of the next
// year); nothing when the time cannot be represented.
std::optional<FileTime> LocalTimeToFileTime(const LocalTime& local);

// True when a folder exists at `path` (a symbolic link to a folder counts).
bool IsFolder(const std::string& path);
// Creates one folder; false when it exists already or cannot be made.
bool CreateFolder(const std::string& path);
// Removes a file or a symbolic link (never what the link leads to); false when there was none
// or it could not be removed.
bool RemoveFile(const std::string& path);
// The process's current folder, or "" when it cannot be named.
std::string CurrentFolder();
// Gives the file at `from` the name `to` on the same volume, replacing a file of that name (as
// rename() does on Linux; Windows' own rename refuses an existing name). False when it cannot.
bool MoveReplacing(const std::string& from, const std::string& to);
// The names directly inside `folder`, without "." and ".."; nothing when it cannot be read.
std::optional<std::vector<std::string>> FolderNames(const std::string& folder);

// A regular file opened for reading.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens an existing regular file (a folder, a device or a pipe is refused, without waiting).
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  uint64_t Size() const { return size_; }
  // Reads up to `n` bytes at `offset`; answers the bytes read (0 at the end) or -1 on an error.
  int64_t ReadAt(uint64_t offset, void* buffer, size_t n) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// An open folder that files and folders are created in by name.
class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Opens the folder at `path`. The caller names this folder, so links in `path` are followed.
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // Opens the subfolder `name` (one component, no "/"), creating it when it is missing. Fails
  // when the name is empty, "..", or names something other than a real folder (a symbolic link
  // is not followed, even to a folder).
  Folder OpenOrCreateChild(std::string_view name) const;

 private:
  friend class OutputFile;
  int fd_ = -1;
};

// A file being written.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file `name` (one component) in `folder` afresh. Whatever had that name before (a
  // file, a symbolic link, another name of a file elsewhere) is removed first, so the new content
  // never reaches anything but this new file; a folder in the way makes this fail. A read-only
  // file gets no write permission (the handle opened here may still write it).
  bool Create(const Folder& folder, std::string_view name, bool readOnly);
  bool IsOpen() const { return fd_ >= 0; }
  // Writes all `n` bytes; false when they could not all be written.
  bool Write(const void* data, size_t n);
  // Sets the last-access and last-write times. The platform keeps no settable creation time.
  bool SetTimes(FileTime access, FileTime write);
  // False when the data could not be committed (a write error the system reports late).
  bool Close();

 private:
  int fd_ = -1;
};

}  // namespace platform
