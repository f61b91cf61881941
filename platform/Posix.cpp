/*
 * Asks the kernel directly, through system calls and /proc, and keeps no data of its own between
 * calls. The process list and the executable's path share one symlink reader that turns failure
 * into an empty string. Starting a program forks twice and judges success from both an exit status
 * and a pipe, while the signal handlers change how the whole process reacts from then on.
 */
#include "platform/Posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace platform::posix {
namespace {

// readlink adds no terminator, so the string is built from the returned length.
std::string ReadLink(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof(buf) - 1);
  if (n <= 0) return "";
  return std::string(buf, static_cast<size_t>(n));
}

bool AllDigits(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<ProcessEntry>> ListProcesses(const std::string& procRoot, size_t max) {
  DIR* dir = ::opendir(procRoot.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<int> pids;
  while (dirent* e = ::readdir(dir)) {
    if (!AllDigits(e->d_name)) continue;
    const long pid = std::strtol(e->d_name, nullptr, 10);
    // Where long is wider than int, a digit string too long for strtol saturates at LONG_MAX and
    // is dropped here too.
    if (pid > 0 && pid <= INT_MAX) pids.push_back(static_cast<int>(pid));
  }
  ::closedir(dir);
  // readdir promises no order, so the sort must come before the cut: 30, 4, 12 with max 2 leaves 4
  // and 12.
  std::sort(pids.begin(), pids.end());
  if (pids.size() > max) pids.resize(max);

  std::vector<ProcessEntry> out;
  out.reserve(pids.size());
  for (int pid : pids) {
    // A process that ended since the folder was read keeps its entry, with an empty name.
    std::string exe = ReadLink(procRoot + "/" + std::to_string(pid) + "/exe");
    // A program replaced on disk while it runs still is that program.
    const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() &&
        exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0) {
      exe.resize(exe.size() - deleted.size());
    }
    // By now "/usr/bin/foo (deleted)" is "/usr/bin/foo", which gives "foo"; a path without a
    // slash, the empty one included, is used whole.
    const size_t slash = exe.rfind('/');
    out.push_back({pid, slash == std::string::npos ? exe : exe.substr(slash + 1)});
  }
  return out;
}

std::optional<std::vector<ProcessEntry>> ListProcesses(size_t max) {
  return ListProcesses("/proc", max);
}

void EnableDebugPrivilege() {}

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingFolder) {
  if (program.empty()) return false;
  // The argv pointers point into these strings, so the list must be complete before they are
  // taken. All of it is built before the fork, since a child of a threaded process should not
  // allocate.
  std::vector<std::string> argvStore;
  argvStore.push_back(program);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The grandchild reports a failed chdir or exec through this pipe; a successful exec closes
  // it with nothing written.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    // The middle process exits at once, so the started program is orphaned to the system's reaper
    // and the caller waits only for the short-lived child.
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    int err = 0;
    if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) {
      err = errno;
    } else {
      ::execv(program.c_str(), argv.data());
      err = errno;
    }
    ssize_t ignored = ::write(report[1], &err, sizeof(err));
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t got;
  do {
    // Blocks until the grandchild execs or reports. The parent's own write end had to be closed
    // first, or end of file would never arrive.
    got = ::read(report[0], &err, sizeof(err));
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  // An empty pipe alone proves nothing: a failed second fork also leaves it empty, and only the
  // exit status 1 tells that apart.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

namespace {

// _exit may be called from a signal handler and skips destructors and atexit functions; SIGSEGV,
// 11 on Linux, gives status 139.
void ExitAtOnce(int signal) {
  ::_exit(128 + signal);
}

}  // namespace

void InstallProcessHandlers() {
  struct sigaction quit {};
  quit.sa_handler = ExitAtOnce;
  sigemptyset(&quit.sa_mask);
  for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(s, &quit, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

std::string ExecutablePath() {
  return ReadLink("/proc/self/exe");
}

std::optional<std::string> GetEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

LocalTime LocalNow() {
  const time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, so the loop cannot spin; part of the data may already
    // be written by then.
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace platform::posix
