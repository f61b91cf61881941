/*
 * Reaches the Windows shell and the current user's registry: known folders, string values and keys
 * under HKEY_CURRENT_USER, shortcut files, message boxes and the resources built into the
 * executable. Small owner classes release COM, interface pointers and registry keys on every
 * return path, so the functions can leave early at the first failure. Each call opens what it
 * needs and closes it again, and nothing is kept between calls. The two shortcut functions make
 * COM ready themselves, so callers need not.
 */
#include "platform/win32/api/Shell.h"

#include "platform/win32/api/Wide.h"
#include "platform/win32/api/WinApi.h"
// After <windows.h>: the shell's interfaces and known folders.
#include <knownfolders.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace w32 {
namespace {

// COM for the calling thread for as long as the object lives. A thread that already has COM
// (in either model) keeps it: only a successful initialisation here is undone.
class ComScope {
 public:
  // S_FALSE, for a thread that already has COM in this model, counts as success and must be
  // balanced by CoUninitialize too. RPC_E_CHANGED_MODE is a failure code, so the destructor leaves
  // that thread's COM alone.
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // Usable when COM was made ready here or was already there in another model.
  bool Ready() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  // Hands out the raw slot without releasing what it holds, so use it on an empty pointer; a
  // second use would leak the first interface.
  T** Out() { return &p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

const KNOWNFOLDERID& IdOf(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::kRoamingAppData:
      return FOLDERID_RoamingAppData;
    case KnownFolder::kPrograms:
      return FOLDERID_Programs;
    case KnownFolder::kDesktop:
      return FOLDERID_Desktop;
    case KnownFolder::kInternetCache:
      return FOLDERID_InternetCache;
    case KnownFolder::kStartup:
      return FOLDERID_Startup;
  }
  // Reached by a value outside the enumeration, cast from an integer for example.
  return FOLDERID_RoamingAppData;
}

// A key path with "/" taken as "\" too, so callers may join either way.
std::wstring KeyPath(std::string_view key) {
  std::wstring wide = Widen(key);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

class Key {
 public:
  // With create, a missing key is made along with its missing parents and an existing one is just
  // opened. Without it, a missing key leaves get() null and status() telling why.
  Key(std::string_view path, REGSAM access, bool create) {
    const std::wstring wide = KeyPath(path);
    const LSTATUS status =
        create ? RegCreateKeyExW(HKEY_CURRENT_USER, wide.c_str(), 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, access, nullptr, &key_, nullptr)
               : RegOpenKeyExW(HKEY_CURRENT_USER, wide.c_str(), 0, access, &key_);
    status_ = status;
    if (status != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }
  LSTATUS status() const { return status_; }

 private:
  HKEY key_ = nullptr;
  LSTATUS status_ = ERROR_SUCCESS;
};

// Lets the delete functions treat something already gone as deleted, so repeating them is
// harmless.
bool Missing(LSTATUS status) {
  return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

}  // namespace

std::string KnownFolderPath(KnownFolder folder) {
  PWSTR path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(IdOf(folder), KF_FLAG_DEFAULT, nullptr, &path)) && path) {
    out = Narrow(path);
  }
  CoTaskMemFree(path);
  while (out.size() > 3 && (out.back() == '\\' || out.back() == '/')) out.pop_back();
  return out;
}

bool CreateUserKey(std::string_view key) {
  if (key.empty()) return false;
  // True for a key that was there already. The temporary closes its handle at the end of this
  // statement.
  return Key(key, KEY_WRITE, true).get() != nullptr;
}

bool SetUserString(std::string_view key, std::string_view name, std::string_view value) {
  // Creates the key when it is missing, so callers need not call CreateUserKey first.
  const Key k(key, KEY_SET_VALUE, true);
  if (!k.get()) return false;
  const std::wstring wideName = Widen(name);
  const std::wstring wideValue = Widen(value);
  // REG_SZ data counts its terminating null.
  const DWORD bytes = static_cast<DWORD>((wideValue.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(k.get(), wideName.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(wideValue.c_str()), bytes) == ERROR_SUCCESS;
}

std::optional<std::string> GetUserString(std::string_view key, std::string_view name) {
  const std::wstring wideKey = KeyPath(key);
  const std::wstring wideName = Widen(name);
  // The value may change between asking its size and reading it: ask again then.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD bytes = 0;
    // Without a buffer the call reports just the size in bytes. The type filter turns away values
    // that are not text, such as a number, and they read as nothing.
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, wideKey.c_str(), wideName.c_str(),
                                  RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
    if (status != ERROR_SUCCESS) return std::nullopt;
    // One character more than asked for. For "abc" the size is 8 bytes with the null, giving 4 + 1
    // = 5 characters, and the second call is offered 10 bytes.
    std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status = RegGetValueW(HKEY_CURRENT_USER, wideKey.c_str(), wideName.c_str(), RRF_RT_REG_SZ,
                          nullptr, buffer.data(), &bytes);
    // The value grew after its size was asked. After four such rounds the function gives up and
    // returns nothing.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return std::nullopt;
    // RegGetValueW ends the text with a null; a value stored with nulls inside ends at the first.
    buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
    return Narrow(buffer);
  }
  return std::nullopt;
}

bool DeleteUserValue(std::string_view key, std::string_view name) {
  // Opened without creating, so deleting a value never leaves a new empty key behind.
  const Key k(key, KEY_SET_VALUE, false);
  if (!k.get()) return Missing(k.status());
  const LSTATUS status = RegDeleteValueW(k.get(), Widen(name).c_str());
  return status == ERROR_SUCCESS || Missing(status);
}

bool DeleteUserTree(std::string_view key) {
  // Never the hive itself.
  if (key.empty() || key.find_first_not_of("\\/") == std::string_view::npos) return false;
  const std::wstring wide = KeyPath(key);
  LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, wide.c_str());
  // Removes the key itself if the tree call has left it; finding it already gone counts as success
  // through Missing.
  if (status == ERROR_SUCCESS) status = RegDeleteKeyW(HKEY_CURRENT_USER, wide.c_str());
  return status == ERROR_SUCCESS || Missing(status);
}

bool SaveShellLink(const std::string& path, const ShellLink& link) {
  // Declared before the interface pointers, so it is destroyed after them: they must be released
  // before CoUninitialize runs.
  const ComScope com;
  if (!com.Ready()) return false;
  ComPtr<IShellLinkW> shell;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(shell.Out())))) {
    return false;
  }
  if (FAILED(shell->SetPath(Widen(link.target).c_str()))) return false;
  // Empty optional fields are left unset on the link, whereas the target is always written. The
  // first setter that fails ends the function before any file is saved.
  if (!link.arguments.empty() && FAILED(shell->SetArguments(Widen(link.arguments).c_str()))) {
    return false;
  }
  if (!link.workingFolder.empty() &&
      FAILED(shell->SetWorkingDirectory(Widen(link.workingFolder).c_str()))) {
    return false;
  }
  if (!link.description.empty() && FAILED(shell->SetDescription(Widen(link.description).c_str()))) {
    return false;
  }
  if (!link.iconFile.empty() &&
      FAILED(shell->SetIconLocation(Widen(link.iconFile).c_str(), link.iconIndex))) {
    return false;
  }
  // The same link object does the saving through its IPersistFile interface, so the fields set
  // above are what goes into the file.
  ComPtr<IPersistFile> file;
  if (FAILED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out())))) {
    return false;
  }
  return SUCCEEDED(file->Save(Widen(path).c_str(), TRUE));
}

std::optional<ShellLink> LoadShellLink(const std::string& path) {
  const ComScope com;
  if (!com.Ready()) return std::nullopt;
  ComPtr<IShellLinkW> shell;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(shell.Out())))) {
    return std::nullopt;
  }
  ComPtr<IPersistFile> file;
  if (FAILED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out()))) ||
      FAILED(file->Load(Widen(path).c_str(), STGM_READ))) {
    return std::nullopt;
  }
  // Shell links hold paths of up to MAX_PATH characters and arguments of up to INFOTIPSIZE.
  constexpr int kPathChars = 32768;
  std::wstring buffer(kPathChars, L'\0');
  // Reads up to the first null, so the unused rest of the buffer does not end up in the text.
  const auto text = [&buffer]() { return Narrow(buffer.c_str()); };
  ShellLink link;
  // The target as stored, not resolved against the file system (SLGP_RAWPATH).
  if (FAILED(shell->GetPath(buffer.data(), kPathChars, nullptr, SLGP_RAWPATH))) {
    return std::nullopt;
  }
  link.target = text();
  // Cleared before each getter, so one that succeeds without writing cannot pass on the previous
  // field's text.
  buffer.assign(kPathChars, L'\0');
  // From here on a failed getter leaves its field at the default; a link without arguments or an
  // icon still loads.
  if (SUCCEEDED(shell->GetArguments(buffer.data(), kPathChars))) link.arguments = text();
  buffer.assign(kPathChars, L'\0');
  if (SUCCEEDED(shell->GetWorkingDirectory(buffer.data(), kPathChars))) {
    link.workingFolder = text();
  }
  buffer.assign(kPathChars, L'\0');
  if (SUCCEEDED(shell->GetDescription(buffer.data(), kPathChars))) link.description = text();
  buffer.assign(kPathChars, L'\0');
  int index = 0;
  if (SUCCEEDED(shell->GetIconLocation(buffer.data(), kPathChars, &index))) {
    link.iconFile = text();
    link.iconIndex = index;
  }
  return link;
}

int MessageBoxNoOwner(const std::string& text, const std::string& caption, uint32_t style) {
  // Blocks the calling thread until the box is closed. With no owner, it disables no window of the
  // program. The result is the id of the chosen button, or 0 when the box could not be shown.
  return MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(), style);
}

ResourceView ModuleResource(std::string_view type, int id) {
  // Resource ids are 16 bits wide. Without the upper limit the cast to WORD below would wrap, and
  // 0x10001 would find resource 1.
  if (id <= 0 || id > 0xFFFF || type.empty()) return {};
  const std::wstring wideType = Widen(type);
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(id)), wideType.c_str());
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (!loaded) return {};
  const void* data = LockResource(loaded);
  const DWORD size = SizeofResource(nullptr, found);
  if (!data || size == 0) return {};
  // The view points into the loaded executable image, so it stays valid while the process runs and
  // must not be freed.
  return {static_cast<const unsigned char*>(data), size};
}

std::string ModuleFileName() {
  std::wstring buffer(MAX_PATH, L'\0');
  // Paths longer than MAX_PATH: grow until the name fits (the call truncates silently).
  while (buffer.size() <= 32768) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return "";
    // A result equal to the buffer size means the name was cut off, so the buffer doubles, from
    // 260 to 520 and on. Separators stay as Windows gives them, unlike in ExecutablePath.
    if (n < buffer.size()) {
      buffer.resize(n);
      return Narrow(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
  return "";
}

}  // namespace w32
