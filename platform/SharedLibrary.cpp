/*
 * Loads libraries and finds their exports through the dynamic loader.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace platform {

void* OpenLibrary(const std::string& path) {
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibraryExport(void* library, const char* name) {
  // On glibc a null handle is RTLD_DEFAULT, and dlsym would search the whole program instead of
  // failing.
  return library != nullptr ? ::dlsym(library, name) : nullptr;
}

}  // namespace platform
