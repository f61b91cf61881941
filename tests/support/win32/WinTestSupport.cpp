/*
 * Gives tests direct access to system state: file links, process counters, the environment, child
 * processes, and the pixels and windows on the desktop. Paths and texts arrive as UTF-8 and are
 * widened just before the system call; failures come back as plain values such as false, -1 or
 * 0xFFFFFFFF. StartThisProgram and WaitForExit form a pair, the first handing out a process handle
 * that the second closes.
 */
#include "tests/support/win32/WinTestSupport.h"

#include <cstring>
#include <vector>

#include "platform/win32/api/Wide.h"
#include "platform/win32/api/WinApi.h"

#include <winioctl.h>

namespace wintest {
namespace {

std::wstring Native(const std::string& path) {
  std::wstring wide = w32::Widen(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

// The mount-point form of the reparse data (ntifs.h, which user programs do not get).
struct MountPointBuffer {
  DWORD ReparseTag;
  // Counts the bytes after Reserved: the four name fields (8 bytes) plus both names with their
  // terminators.
  WORD ReparseDataLength;
  WORD Reserved;
  WORD SubstituteNameOffset;
  WORD SubstituteNameLength;
  WORD PrintNameOffset;
  WORD PrintNameLength;
  WCHAR PathBuffer[1];
};

}  // namespace

bool MakeSymbolicLink(const std::string& target, const std::string& link, bool folder) {
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | kUnprivileged;
  return CreateSymbolicLinkW(Native(link).c_str(), Native(target).c_str(), flags) != 0;
}

bool MakeJunction(const std::string& target, const std::string& link) {
  const std::wstring substitute = L"\\??\\" + Native(target);
  const std::wstring print = Native(target);
  if (!CreateDirectoryW(Native(link).c_str(), nullptr)) return false;
  // Backup semantics is what lets CreateFileW open a folder, and the reparse flag opens the folder
  // itself rather than what it leads to.
  HANDLE handle = CreateFileW(Native(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    RemoveDirectoryW(Native(link).c_str());
    return false;
  }
  const size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(WCHAR);
  std::vector<char> bytes(offsetof(MountPointBuffer, PathBuffer) + names);
  auto* buffer = reinterpret_cast<MountPointBuffer*>(bytes.data());
  buffer->ReparseTag = IO_REPARSE_TAG_MOUNT_POINT;
  buffer->ReparseDataLength = static_cast<WORD>(8 + names);
  buffer->SubstituteNameOffset = 0;
  buffer->SubstituteNameLength = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
  buffer->PrintNameOffset = static_cast<WORD>((substitute.size() + 1) * sizeof(WCHAR));
  buffer->PrintNameLength = static_cast<WORD>(print.size() * sizeof(WCHAR));
  std::memcpy(buffer->PathBuffer, substitute.c_str(), (substitute.size() + 1) * sizeof(WCHAR));
  std::memcpy(buffer->PathBuffer + substitute.size() + 1, print.c_str(),
              (print.size() + 1) * sizeof(WCHAR));
  DWORD returned = 0;
  const bool ok =
      DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, bytes.data(),
                      static_cast<DWORD>(bytes.size()), nullptr, 0, &returned, nullptr) != 0;
  CloseHandle(handle);
  // No half-made link stays behind: the plain folder created above is removed again.
  if (!ok) RemoveDirectoryW(Native(link).c_str());
  return ok;
}

bool IsReparsePoint(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Native(path).c_str());
  // The failure value has all bits set, so it would pass the reparse test and must be ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

uint64_t BytesRead() {
  IO_COUNTERS counters{};
  return GetProcessIoCounters(GetCurrentProcess(), &counters) ? counters.ReadTransferCount : 0;
}

long OpenHandleCount() {
  DWORD count = 0;
  return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<long>(count) : -1;
}

uint32_t CurrentThreadId() {
  return GetCurrentThreadId();
}

std::string GetEnv(const std::string& name) {
  const std::wstring wide = w32::Widen(name);
  const DWORD n = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (n == 0) return "";
  // n counts the terminator, the second call's result does not: "abc" gives 4, then 3. A result of
  // n or more means the value grew in between, and the answer is then empty.
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wide.c_str(), value.data(), n);
  value.resize(got < n ? got : 0);
  return w32::Narrow(value);
}

void SetEnv(const std::string& name, const std::string& value) {
  // A null value removes the variable, so an empty one is never stored; GetEnv answers "" for it.
  SetEnvironmentVariableW(w32::Widen(name).c_str(),
                          value.empty() ? nullptr : w32::Widen(value).c_str());
}

intptr_t StartThisProgram(const std::string& arguments) {
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (n == 0) return -1;
    // A path that did not fit comes back cut, with n equal to the buffer size, so only a smaller n
    // means a full path.
    if (n < program.size()) {
      program.resize(n);
      break;
    }
    program.resize(program.size() * 2);
  }
  std::wstring commandLine = L"\"" + program + L"\" " + w32::Widen(arguments);
  // The child inherits this environment, where a sharded run names its shard; its own filter
  // leaves one test, which GoogleTest would give to the first shard only. This process read the
  // variables when its tests started.
  SetEnvironmentVariableW(L"GTEST_TOTAL_SHARDS", nullptr);
  SetEnvironmentVariableW(L"GTEST_SHARD_INDEX", nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, hence the mutable buffer; the quotes keep a
  // program path with spaces in one piece.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info)) {
    return -1;
  }
  CloseHandle(info.hThread);
  return reinterpret_cast<intptr_t>(info.hProcess);
}

// Blocks without a time limit and closes the handle, so it can be called once per process started.
int WaitForExit(intptr_t process) {
  HANDLE handle = reinterpret_cast<HANDLE>(process);
  DWORD code = 0;
  const bool ok =
      WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(handle, &code);
  CloseHandle(handle);
  return ok ? static_cast<int>(code) : -1;
}

uint32_t ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 0xFFFFFFFF;
  const COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  if (c == CLR_INVALID) return 0xFFFFFFFF;
  // COLORREF keeps red in the lowest byte, so red and blue trade places: 0x000000FF becomes
  // 0x00FF0000.
  return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

intptr_t TopWindowAt(int x, int y) {
  HWND hwnd = WindowFromPoint(POINT{x, y});
  return reinterpret_cast<intptr_t>(hwnd != nullptr ? GetAncestor(hwnd, GA_ROOT) : nullptr);
}

void DragPointer(int fromX, int fromY, int toX, int toY) {
  const auto send = [](DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
    Sleep(40);
  };
  SetCursorPos(fromX, fromY);
  send(MOUSEEVENTF_MOVE);
  send(MOUSEEVENTF_LEFTDOWN);
  constexpr int kSteps = 10;
  for (int i = 1; i <= kSteps; ++i) {
    // Multiplying before dividing lands the last step exactly on the target: from 0 to 25 the
    // stops are 2, 5, 7 and so on up to 25.
    SetCursorPos(fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
    send(MOUSEEVENTF_MOVE);
  }
  send(MOUSEEVENTF_LEFTUP);
}

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Wine's ntdll exports this function and Windows' does not.
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool NativeWindowExists(intptr_t window) {
  return IsWindow(reinterpret_cast<HWND>(window)) != FALSE;
}

}  // namespace wintest
