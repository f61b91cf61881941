#include "ui/game/CServiceLibrary.h"

#include <cstring>

#include "platform/Cp936.h"
#include "platform/Platform.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf8.h"

namespace {

// The exports' signatures. The results of "init" and "setacc" are 8-bit booleans.
using InitFn = unsigned char (*)(const char*, const char*, const char*, const char*, const char*,
                                 const char*, const char*, const char*, const char*, const char*);
using SetAccFn = unsigned char (*)(const char*, const char*, const char*, const char*);
using OnGetLokFn = void (*)(ServiceNotice);
using SetLnkFn = const char* (*)(const char*, const char*, const char*, const char*, const char*);

template <class Fn>
Fn As(void* symbol) {
  return reinterpret_cast<Fn>(symbol);
}

}  // namespace

CServiceLibrary& CServiceLibrary::Instance() {
  static CServiceLibrary library;
  return library;
}

bool CServiceLibrary::Load(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (handle_ != nullptr) return true;
  // Never closed: the library's own thread may call back into the program at any time.
  handle_ = platform::OpenLibrary(path);
  return handle_ != nullptr;
}

bool CServiceLibrary::Loaded() const {
  std::lock_guard lock(mutex_);
  return handle_ != nullptr;
}

void* CServiceLibrary::Find(const char* name) const {
  // Only the look-up holds the lock: a call into the library never keeps another thread waiting.
  std::lock_guard lock(mutex_);
  return platform::LibraryExport(handle_, name);
}

std::optional<bool> CServiceLibrary::Init(std::string_view host, std::string_view site,
                                          const std::array<std::string, 7>& fields) {
  auto init = As<InitFn>(Find("init"));
  if (init == nullptr) return std::nullopt;
  std::array<std::string, 7> f;
  for (size_t i = 0; i < f.size(); ++i) f[i] = platform::ToCp936(fields[i]);
  const std::string h = platform::ToCp936(host), s = platform::ToCp936(site);
  return init(h.c_str(), s.c_str(), kServiceGroup, f[1].c_str(), f[4].c_str(), f[2].c_str(),
              f[5].c_str(), f[3].c_str(), f[6].c_str(), kServiceKind) != 0;
}

std::optional<bool> CServiceLibrary::SetAccount(std::string_view site, std::string_view account) {
  auto setacc = As<SetAccFn>(Find("setacc"));
  if (setacc == nullptr) return std::nullopt;
  const std::string s = platform::ToCp936(site), a = platform::ToCp936(account);
  return setacc(s.c_str(), kServiceGroup, kServicePrefixCp936, a.c_str()) != 0;
}

bool CServiceLibrary::RegisterCallback(ServiceNotice callback) {
  auto ongetlok = As<OnGetLokFn>(Find("ongetlok"));
  if (ongetlok == nullptr) return false;
  ongetlok(callback);
  return true;
}

std::optional<std::string> CServiceLibrary::SetLink(std::string_view site, std::string_view player,
                                                    std::string_view account) {
  auto setlnk = As<SetLnkFn>(Find("setlnk"));
  if (setlnk == nullptr) return std::nullopt;
  const std::string s = platform::ToCp936(site), p = platform::ToCp936(player),
                    a = platform::ToCp936(account);
  const char* address = setlnk(s.c_str(), kServiceGroup, p.c_str(), kServicePrefixCp936, a.c_str());
  // No page address is that long; such an answer is not even copied.
  if (address != nullptr &&
      ::strnlen(address, platform::kMaxPanelAddressBytes + 1) > platform::kMaxPanelAddressBytes) {
    return std::string();
  }
  // Copied at once: the library may reuse its buffer on the next call.
  return DecodeServiceText(address);
}

void CServiceLibrary::ForgetForTesting() {
  std::lock_guard lock(mutex_);
  handle_ = nullptr;
}

std::string DecodeServiceText(const char* text) {
  return text != nullptr ? platform::ValidUtf8(text) : std::string();
}

std::string DecodeServiceText(const char* text, size_t maxBytes) {
  if (text == nullptr) return std::string();
  size_t n = ::strnlen(text, maxBytes);
  if (n == maxBytes && text[n] != '\0') {
    // Cut inside a character: back to its first byte (a UTF-8 character has at most four), and
    // leave it out.
    const auto continuation = [&](size_t i) {
      return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    size_t lead = n;
    for (int i = 0; i < 3 && lead > 0 && continuation(lead); ++i) --lead;
    if (lead < n && !continuation(lead)) n = lead;
  }
  return platform::ValidUtf8(std::string(text, n));
}
