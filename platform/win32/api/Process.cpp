/*
 * Wraps the Win32 calls for listing, starting and trimming processes and for asking about the
 * program itself: its path, command line, environment, clock and memory use. Listing and trimming
 * share one snapshot walk and differ in the visitor they pass to it. StartProcess builds its
 * argument vector with the program first and hands it to JoinCommandLine for quoting.
 * EnableDebugPrivilege changes the process token, so it has to run before TrimAllWorkingSets to
 * widen what that can open.
 */
#include "platform/win32/api/Process.h"

#include <algorithm>

#include "platform/win32/api/Wide.h"
#include "platform/win32/api/WinApi.h"
// After <windows.h>, which it needs.
#include <psapi.h>
#include <tlhelp32.h>

namespace w32 {
namespace {

// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // Both empty values count as none, because the calls wrapped here differ:
  // CreateToolhelp32Snapshot fails with INVALID_HANDLE_VALUE, OpenProcess with null.
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

std::wstring BackslashPath(const std::string& path) {
  std::wstring w = Widen(path);
  std::replace(w.begin(), w.end(), L'/', L'\\');
  return w;
}

// Walks one Toolhelp snapshot of the processes; false when none could be taken.
template <class Visit>
bool ForEachProcess(Visit visit) {
  Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return false;
  PROCESSENTRY32W entry{};
  // Process32FirstW refuses an entry whose size is not filled in. A walk that ends early, or at
  // once, still returns true; false means there was no snapshot.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    visit(entry);
    entry.dwSize = sizeof entry;
  }
  return true;
}

LONG WINAPI EndAtOnce(EXCEPTION_POINTERS* info) {
  // Ends the process from inside the filter, with the exception code as its exit code, so no
  // further handler or dialog gets a turn.
  TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

std::optional<std::vector<ProcessInfo>> ListProcesses() {
  std::vector<ProcessInfo> out;
  const bool listed = ForEachProcess([&](const PROCESSENTRY32W& entry) {
    // szExeFile is the executable's base name, NUL-terminated.
    out.push_back({entry.th32ProcessID, Narrow(std::wstring_view(entry.szExeFile))});
  });
  if (!listed) return std::nullopt;
  return out;
}

bool EnableDebugPrivilege() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) {
    return false;
  }
  Handle token(raw);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid)) {
    return false;
  }
  // Succeeds without granting anything when the account lacks the privilege; only the error
  // code tells.
  SetLastError(ERROR_SUCCESS);
  if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr)) return false;
  return GetLastError() == ERROR_SUCCESS;
}

std::wstring JoinCommandLine(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    if (i > 0) line += L' ';
    if (i == 0) {
      line += L'"' + arg + L'"';
      continue;
    }
    // An argument without blanks or quotes goes in bare, backslashes included, since they are
    // literal when no quote follows. An empty one must be quoted or it would vanish from the line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
      line += arg;
      continue;
    }
    line += L'"';
    size_t backslashes = 0;
    // Backslashes are held back until the next character shows whether they need doubling. For a,
    // backslash, quote, b the count is 1 at the quote, so 1 * 2 + 1 = 3 backslashes go out before
    // it: two stand for the literal one and the third escapes the quote.
    for (wchar_t c : arg) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      // Backslashes are literal unless a quote follows them.
      line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
    // The closing quote follows: every backslash before it is doubled.
    line.append(backslashes * 2, L'\\');
    line += L'"';
  }
  return line;
}

bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder) {
  if (program.empty()) return false;
  const std::wstring application = BackslashPath(program);
  std::vector<std::wstring> argv{application};
  for (const std::string& a : args) argv.push_back(Widen(a));
  // Not const, and passed by data(), because CreateProcessW may write into the command line
  // buffer.
  std::wstring commandLine = JoinCommandLine(argv);
  const std::wstring workingFolder = BackslashPath(folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT,
                      nullptr, workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup,
                      &info)) {
    return false;
  }
  // Closing these handles does not end the new process; it lets go of our references, as nobody
  // waits for it.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

void SetQuietErrorMode() {
  // Child processes inherit the error mode unless they are started with CREATE_DEFAULT_ERROR_MODE,
  // which StartProcess does not pass.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndAtOnce);
}

std::string ProcessCommandLine() {
  const wchar_t* line = GetCommandLineW();
  return line ? Narrow(line) : std::string();
}

std::string ExecutablePath() {
  // The path may be longer than MAX_PATH; the buffer grows until the whole path fits.
  for (DWORD size = MAX_PATH; size <= 65536; size *= 2) {
    std::wstring buffer(size, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (n == 0) return "";
    // A result equal to the size means the path was cut off. A path of 300 characters fills the
    // first buffer of 260, so the loop tries 520, gets 300 and stops.
    if (n < size) {
      buffer.resize(n);
      std::replace(buffer.begin(), buffer.end(), L'\\', L'/');
      return Narrow(buffer);
    }
  }
  return "";
}

std::optional<std::string> GetEnv(const char* name) {
  const std::wstring wname = Widen(name);
  std::wstring value(64, L'\0');
  for (;;) {
    // A result of 0 is also what an empty value gives, so a stale ERROR_ENVVAR_NOT_FOUND from an
    // earlier call would make a set variable look unset.
    SetLastError(ERROR_SUCCESS);
    const DWORD n =
        GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      // Set but empty, or not set at all.
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // On success n leaves out the terminating null. A value of 100 characters first returns 101
    // for the buffer of 64; the buffer grows to 101 and the next call returns 100. The loop also
    // copes with a value that grows between the calls.
    if (n < value.size()) {
      value.resize(n);
      return Narrow(value);
    }
    value.resize(n);  // n counts the terminating NUL when the buffer was too small
  }
}

LocalClock LocalNow() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

bool TrimAllWorkingSets() {
  return ForEachProcess([](const PROCESSENTRY32W& entry) {
    // Processes that refuse full access are skipped without affecting the result.
    Handle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID));
    if (!process.valid()) return;  // not ours to trim
    SetProcessWorkingSetSize(process.get(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
    EmptyWorkingSet(process.get());
  });
}

uint64_t OwnWorkingSetBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  // The size is passed twice, in cb and as an argument, and both must match the structure.
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize;
}

}  // namespace w32
