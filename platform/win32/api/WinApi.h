// The one way into <windows.h>. Files under platform/win32/api include this header and never a
// header of the platform layer: <windows.h> defines macros for many of the platform's names
// (WM_*, VK_*, MessageBox, ReplaceFile, SendMessage...), so a file that sees both would rename
// the platform's functions or break its constants. What these files offer the rest of the
// program is declared in plain C++ in the other headers of this folder (UTF-8 std::string,
// fixed-width integers, native handles as intptr_t).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef STRICT
#define STRICT
#endif

#include <windows.h>
