// The end-to-end test's shortcuts, through IShellLinkW and IPersistFile as the shell uses them:
//   links read <file.lnk>           its target, arguments and working folder, three UTF-8 lines
//                                   (exit code 1 when the file is no link)
//   links make <file.lnk> <target>  a link to `target`, as another program would place one
// It is written against the shell's interfaces alone, apart from the program's own shortcut
// code, so that the test reads the links as Windows does rather than as the program thinks it
// wrote them.
#define WIN32_LEAN_AND_MEAN
#define UNICODE
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n) - 1);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  const bool read = mode == L"read" && argc == 3;
  if (!read && !(mode == L"make" && argc == 4)) {
    std::fprintf(stderr, "usage: links read <file.lnk> | links make <file.lnk> <target>\n");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  int code = 1;
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      if (!read) {
        if (SUCCEEDED(link->SetPath(argv[3])) && SUCCEEDED(file->Save(argv[2], TRUE))) code = 0;
      } else if (SUCCEEDED(file->Load(argv[2], STGM_READ))) {
        wchar_t target[32768] = L"", arguments[32768] = L"", folder[32768] = L"";
        if (SUCCEEDED(link->GetPath(target, 32768, nullptr, SLGP_RAWPATH)) &&
            SUCCEEDED(link->GetArguments(arguments, 32768)) &&
            SUCCEEDED(link->GetWorkingDirectory(folder, 32768))) {
          std::printf("%s\n%s\n%s\n", Utf8(target).c_str(), Utf8(arguments).c_str(),
                      Utf8(folder).c_str());
          code = 0;
        }
      }
      file->Release();
    }
    link->Release();
  }
  CoUninitialize();
  return code;
}
