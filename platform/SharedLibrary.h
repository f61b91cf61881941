// Libraries loaded at run time: the customer-service library beside the executable.
#pragma once

#include <string>

namespace platform {

// Loads the library at the full path `path`, or hands out the one already loaded from there.
// Nothing when it could not be loaded (no such file, not a library for this system). A library
// handed out is never unloaded by the program.
void* OpenLibrary(const std::string& path);

// The address of the export `name` of `library`, or nullptr.
void* LibraryExport(void* library, const char* name);

}  // namespace platform
