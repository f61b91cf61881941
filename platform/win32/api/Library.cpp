#include "platform/win32/api/Library.h"

#include <algorithm>

#include "platform/win32/api/Wide.h"
#include "platform/win32/api/WinApi.h"

namespace w32 {

intptr_t LoadLibraryFile(const std::string& path) {
  std::wstring w = Widen(path);
  // The loader takes only "\" in a path it searches from.
  std::replace(w.begin(), w.end(), L'/', L'\\');
  if (w.empty()) return 0;
  // No "insert a disk" or "entry point not found" box on this thread, whatever the process's mode.
  DWORD previous = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
  HMODULE module = LoadLibraryExW(w.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  SetThreadErrorMode(previous, nullptr);
  return reinterpret_cast<intptr_t>(module);
}

void* FindExport(intptr_t module, const char* name) {
  if (module == 0) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module), name));
}

}  // namespace w32
