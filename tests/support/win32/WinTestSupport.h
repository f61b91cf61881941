// What the unit tests stage on Windows beyond the platform layer: links and junctions, the
// process's open handles, a second copy of the test program. Plain C++ (UTF-8 strings).
#pragma once

#include <cstdint>
#include <string>

namespace wintest {

// A symbolic link at `link` to `target` (a folder link when `folder`); false where the system
// refuses it (Windows wants a privilege or developer mode).
bool MakeSymbolicLink(const std::string& target, const std::string& link, bool folder);
// A junction (a mount point) at `link`, a new folder, leading to the absolute folder `target`.
bool MakeJunction(const std::string& target, const std::string& link);
// Whether `path` itself is a reparse point (a link or a junction).
bool IsReparsePoint(const std::string& path);
// Bytes this process has read through the system so far.
uint64_t BytesRead();
// How many handles this process has open.
long OpenHandleCount();
// The calling thread's system identifier (what gettid() is on Linux).
uint32_t CurrentThreadId();

// The environment, as UTF-8.
std::string GetEnv(const std::string& name);
void SetEnv(const std::string& name, const std::string& value);
// Starts this test program with `arguments` (inheriting the environment, but not the shard of a
// sharded run); the process handle, or -1. WaitForExit answers its exit code (-1 when it cannot
// be told).
intptr_t StartThisProgram(const std::string& arguments);
int WaitForExit(intptr_t process);

// The screen as the desktop shows it: one pixel (0x00RRGGBB), or 0xFFFFFFFF when it cannot be
// read; and the top-level native window under a screen point (0 for none).
uint32_t ScreenPixel(int x, int y);
intptr_t TopWindowAt(int x, int y);
// Presses the left button at one screen point, moves the pointer to another in steps and lets
// go, paced as the player's hand would (SendInput). For a thread other than the windows': the
// system's move and size loops hold theirs until the button goes up.
void DragPointer(int fromX, int fromY, int toX, int toY);
// Whether this process runs under Wine rather than Windows.
bool RunningUnderWine();
// Whether the native window exists.
bool NativeWindowExists(intptr_t window);

}  // namespace wintest
