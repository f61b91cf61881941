// The file-system services on Win32. An open file or folder keeps its Win32 handle in the int the
// header holds (see w32::Handle: a 64-bit process's kernel handles fit in 32 bits).
#include "platform/FileSystem.h"

#include <utility>

#include "platform/Platform.h"

#include "platform/win32/api/Files.h"

namespace platform {
namespace {

w32::Handle ToHandle(int fd) {
  return fd < 0 ? w32::kNoHandle : static_cast<w32::Handle>(fd);
}

int FromHandle(w32::Handle handle) {
  return handle == w32::kNoHandle ? -1 : static_cast<int>(handle);
}

void CloseFd(int& fd) {
  w32::Close(ToHandle(fd));
  fd = -1;
}

// One component of a path: not empty, no separator of either kind, not a way up or a way to
// stay, and no ":" (which names a stream of another file on NTFS).
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp + (mp < 10 ? 3 : -9);
  *y = yoe + era * 400 + (*m <= 2);
}

int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

std::optional<FileTime> LocalTimeToFileTime(const LocalTime& local) {
  // Out-of-range fields roll over as mktime rolls them; the zone's rules then apply to the date
  // they come to.
  const int64_t months = int64_t{local.month} - 1;
  const int64_t year = int64_t{local.year} + FloorDiv(months, 12);
  const int64_t month = months - FloorDiv(months, 12) * 12 + 1;
  const int64_t seconds = (DaysFromCivil(year, month, 1) + local.day - 1) * 86400 +
                          int64_t{local.hour} * 3600 + int64_t{local.minute} * 60 + local.second;
  const int64_t days = FloorDiv(seconds, 86400);
  const int64_t rest = seconds - days * 86400;
  int64_t y, m, d;
  CivilFromDays(days, &y, &m, &d);
  if (y < 1601 || y > 30827) return std::nullopt;
  return w32::LocalToUtc(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d),
                         static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                         static_cast<int>(rest % 60));
}

// Declared in platform/Platform.h; defined with the other file services.
bool FileExists(const std::string& path) {
  return w32::InfoAt(path).has_value();
}

bool IsFolder(const std::string& path) {
  // A link to a folder counts, as the header says: the folder behind it is asked.
  const w32::Handle folder = w32::OpenFolder(path, true);
  w32::Close(folder);
  return folder != w32::kNoHandle;
}

bool CreateFolder(const std::string& path) {
  return w32::CreateFolder(path);
}

bool RemoveFile(const std::string& path) {
  const std::optional<w32::EntryInfo> info = w32::InfoAt(path);
  if (!info) return false;
  // A link to a folder is a folder entry on Windows; it goes as a link all the same.
  if (info->folder) return info->reparsePoint && w32::RemoveFolderAt(path);
  return w32::DeleteFileAt(path);
}

std::string CurrentFolder() {
  return w32::CurrentFolder();
}

bool MoveReplacing(const std::string& from, const std::string& to) {
  return w32::Move(from, to, true, false);
}

std::optional<std::vector<std::string>> FolderNames(const std::string& folder) {
  const w32::Handle handle = w32::OpenFolder(folder, true);
  if (handle == w32::kNoHandle) return std::nullopt;
  std::vector<std::string> names;
  const bool listed = w32::ListFolder(handle, &names);
  w32::Close(handle);
  if (!listed) return std::nullopt;
  return names;
}

InputFile::~InputFile() {
  CloseFd(fd_);
}

bool InputFile::Open(const std::string& path) {
  CloseFd(fd_);
  size_ = 0;
  uint64_t size = 0;
  fd_ = FromHandle(w32::OpenFileForReading(path, &size));
  if (fd_ >= 0) size_ = size;
  return fd_ >= 0;
}

int64_t InputFile::ReadAt(uint64_t offset, void* buffer, size_t n) const {
  return w32::ReadAt(ToHandle(fd_), offset, buffer, n);
}

Folder::~Folder() {
  CloseFd(fd_);
}

Folder::Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    CloseFd(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool Folder::Open(const std::string& path) {
  CloseFd(fd_);
  fd_ = FromHandle(w32::OpenFolder(path, true));
  return fd_ >= 0;
}

// Win32 creates by path only. The open folder cannot be renamed or removed while its handle
// lives (nor can a folder above it), so its final path keeps naming it, and a child is made and
// opened by that path without following a link at the child's name.
Folder Folder::OpenOrCreateChild(std::string_view name) const {
  Folder child;
  if (fd_ < 0 || !IsPlainName(name)) return child;
  const std::string base = w32::FinalPath(ToHandle(fd_));
  if (base.empty()) return child;
  const std::string path = base + "\\" + std::string(name);
  child.fd_ = FromHandle(w32::OpenFolder(path, false));
  if (child.fd_ < 0 && w32::LastError() == w32::Error::kNotFound) {
    // Made by someone else meanwhile is as good as made here.
    if (w32::CreateFolder(path) || w32::LastError() == w32::Error::kExists) {
      child.fd_ = FromHandle(w32::OpenFolder(path, false));
    }
  }
  return child;
}

OutputFile::~OutputFile() {
  Close();
}

bool OutputFile::Create(const Folder& folder, std::string_view name, bool readOnly) {
  Close();
  if (folder.fd_ < 0 || !IsPlainName(name)) return false;
  const std::string base = w32::FinalPath(ToHandle(folder.fd_));
  if (base.empty()) return false;
  const std::string path = base + "\\" + std::string(name);
  // An exclusive create only ever makes a new file, so nothing that had the name before (a
  // planted link, a second name of a file elsewhere) can receive the content.
  fd_ = FromHandle(w32::CreateNewFile(path, readOnly));
  if (fd_ >= 0 || w32::LastError() != w32::Error::kExists) return fd_ >= 0;
  // A folder of that name is left alone, and the create then fails; a link to a folder goes as
  // the link it is.
  const std::optional<w32::EntryInfo> info = w32::InfoAt(path);
  if (!info) return false;
  if (info->folder && !info->reparsePoint) return false;
  if (!(info->folder ? w32::RemoveFolderAt(path) : w32::DeleteFileAt(path))) return false;
  fd_ = FromHandle(w32::CreateNewFile(path, readOnly));
  return fd_ >= 0;
}

bool OutputFile::Write(const void* data, size_t n) {
  return fd_ >= 0 && w32::WriteAll(ToHandle(fd_), data, n);
}

bool OutputFile::SetTimes(FileTime access, FileTime write) {
  return fd_ >= 0 && w32::SetTimes(ToHandle(fd_), access, write);
}

bool OutputFile::Close() {
  if (fd_ < 0) return true;
  w32::Close(ToHandle(fd_));
  fd_ = -1;
  return true;
}

}  // namespace platform
