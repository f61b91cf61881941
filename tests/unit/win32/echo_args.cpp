// A small program for the Windows tests of starting and ending processes.
//   echo_args <file> [args...]  writes its working folder and then each argument as the C
//                               runtime parsed them (UTF-8, each ended by a zero byte) to <file>,
//                               through a temporary file, so the file appears whole;
//   echo_args --abort | --fault  with the program's process handlers, aborts or touches no
//                               memory, to show how such a process ends.
#include <stdio.h>
#include <wchar.h>

#include <cstdlib>
#include <string>

#include "platform/Posix.h"
#include "platform/win32/api/Wide.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::wstring first = argv[1];
  if (first == L"--abort" || first == L"--fault") {
    platform::posix::InstallProcessHandlers();
    if (first == L"--abort") std::abort();
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
  }
  wchar_t* cwd = _wgetcwd(nullptr, 0);
  std::string out = w32::Narrow(cwd != nullptr ? cwd : L"");
  std::free(cwd);
  out += '\0';
  for (int i = 2; i < argc; ++i) {
    out += w32::Narrow(argv[i]);
    out += '\0';
  }
  const std::wstring temporary = first + L".part";
  FILE* f = _wfopen(temporary.c_str(), L"wb");
  if (f == nullptr) return 3;
  const bool written = fwrite(out.data(), 1, out.size(), f) == out.size();
  if (fclose(f) != 0 || !written) return 3;
  return _wrename(temporary.c_str(), first.c_str()) == 0 ? 0 : 3;
}
