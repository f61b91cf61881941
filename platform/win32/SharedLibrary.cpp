// Run-time libraries over Win32.
#include "platform/SharedLibrary.h"

#include <cstdint>

#include "platform/win32/api/Library.h"

namespace platform {

// Carries the Win32 library handle as an opaque pointer, which LibraryExport turns back into an
// integer for the lookup.
void* OpenLibrary(const std::string& path) {
  return reinterpret_cast<void*>(w32::LoadLibraryFile(path));
}

// `library` must be a value OpenLibrary returned, unchanged.
void* LibraryExport(void* library, const char* name) {
  return w32::FindExport(reinterpret_cast<intptr_t>(library), name);
}

}  // namespace platform
