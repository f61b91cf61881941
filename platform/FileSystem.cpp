#include "platform/FileSystem.h"

#include "platform/Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <utility>

namespace platform {
namespace {

// One component of a path: not empty, no separator, not a way up or a way to stay.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

timespec ToTimespec(FileTime t) {
  // Floor division, so times before 1970 keep their sub-second part positive.
  const int64_t ticks = t - kFileTimeUnixEpochSeconds * kFileTimeTicksPerSecond;
  int64_t seconds = ticks / kFileTimeTicksPerSecond;
  int64_t rest = ticks % kFileTimeTicksPerSecond;
  if (rest < 0) {
    rest += kFileTimeTicksPerSecond;
    --seconds;
  }
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>(rest * 100);
  return ts;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::optional<FileTime> LocalTimeToFileTime(const LocalTime& local) {
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;  // the zone's rules decide whether daylight saving applied then
  errno = 0;
  const time_t t = std::mktime(&tm);
  if (t == static_cast<time_t>(-1) && errno != 0) return std::nullopt;
  return FileTimeFromUnix(static_cast<int64_t>(t));
}

// Declared in platform/Platform.h; defined with the other file services, one form per system.
bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolder(const std::string& path) {
  return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

bool RemoveFile(const std::string& path) {
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof(buffer)) == nullptr) return "";
  return buffer;
}

bool MoveReplacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

std::optional<std::vector<std::string>> FolderNames(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

InputFile::~InputFile() {
  CloseFd(fd_);
}

bool InputFile::Open(const std::string& path) {
  CloseFd(fd_);
  size_ = 0;
  // Non-blocking, so a pipe put where a file was expected cannot stall the caller.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

int64_t InputFile::ReadAt(uint64_t offset, void* buffer, size_t n) const {
  if (fd_ < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return -1;
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, static_cast<char*>(buffer) + done, n - done,
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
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
  if (path.empty()) return false;
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd_ >= 0;
}

Folder Folder::OpenOrCreateChild(std::string_view name) const {
  Folder child;
  if (fd_ < 0 || !IsPlainName(name)) return child;
  const std::string n(name);
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  child.fd_ = ::openat(fd_, n.c_str(), kFlags);
  if (child.fd_ < 0 && errno == ENOENT) {
    // Made by someone else meanwhile is as good as made here.
    if (::mkdirat(fd_, n.c_str(), 0777) == 0 || errno == EEXIST) {
      child.fd_ = ::openat(fd_, n.c_str(), kFlags);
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
  const std::string n(name);
  const mode_t mode = readOnly ? 0444 : 0666;
  // An exclusive create that does not follow links only ever makes a new file, so nothing that
  // had the name before (a planted link, a second name of a file elsewhere) can receive the
  // content. Most names are new; only a name in use is unlinked and then created afresh.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  fd_ = ::openat(folder.fd_, n.c_str(), kFlags, mode);
  if (fd_ >= 0 || errno != EEXIST) return fd_ >= 0;
  // A folder of that name is left alone, and the exclusive create below then fails.
  if (::unlinkat(folder.fd_, n.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR &&
      errno != EPERM) {
    return false;
  }
  fd_ = ::openat(folder.fd_, n.c_str(), kFlags, mode);
  return fd_ >= 0;
}

bool OutputFile::Write(const void* data, size_t n) {
  if (fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(fd_, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

bool OutputFile::SetTimes(FileTime access, FileTime write) {
  if (fd_ < 0) return false;
  const timespec times[2] = {ToTimespec(access), ToTimespec(write)};
  return ::futimens(fd_, times) == 0;
}

bool OutputFile::Close() {
  if (fd_ < 0) return true;
  const bool ok = ::close(fd_) == 0;
  fd_ = -1;
  return ok;
}

}  // namespace platform
