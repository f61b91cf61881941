// Libraries loaded at run time over Win32. Plain C++ (no <windows.h>); a module is its handle.
#pragma once

#include <cstdint>
#include <string>

namespace w32 {

// Loads the library at the full path `path` ("/" or "\" separators); the libraries it needs
// are looked for in its own folder first. No dialog comes up when it is no library or needs one
// that is missing. 0 when it could not be loaded.
intptr_t LoadLibraryFile(const std::string& path);

// The address of the export `name` of `module`, or nullptr.
void* FindExport(intptr_t module, const char* name);

}  // namespace w32
