// The customer-service library, bound at run time: "Lumichat_yx.so" ("Lumichat_yx.dll" on
// Windows) beside the executable, loaded once and held for the life of the process, its four
// exports looked up by name at each use.
//
// The program holds UTF-8; the library speaks code page 936 (GBK). Texts are converted on the
// way in, and the library's replies (UTF-8) are copied and cleaned on the way out. The program
// calls the library from its user-interface thread only, and the library answers at once; the
// binding's lock guards the handle alone, never a call, so no thread ever waits behind another's
// call into the library.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The library's notice callback: one UTF-8 text; answers non-zero when the notice was taken.
using ServiceNotice = int32_t (*)(const char* text);

class CServiceLibrary {
 public:
  // The process's one binding.
  static CServiceLibrary& Instance();

  // Loads the library from `path` unless a handle is held already. False when nothing could be
  // loaded (no such file, not a library); a later call tries again.
  bool Load(const std::string& path);
  bool Loaded() const;

  // "init" with the host, the site and the seven fields in the library's order. Nothing when the
  // library or the export is missing; else whether the library is bound.
  std::optional<bool> Init(std::string_view host, std::string_view site,
                           const std::array<std::string, 7>& fields);
  // "setacc" for account `account` (the second field). Nothing when the export is missing; else
  // whether to go on.
  std::optional<bool> SetAccount(std::string_view site, std::string_view account);
  // "ongetlok": false when the export is missing.
  bool RegisterCallback(ServiceNotice callback);
  // "setlnk": the chat page address the library answers, as UTF-8; empty for an answer longer
  // than platform::kMaxPanelAddressBytes, which is not copied. Nothing when the export is
  // missing.
  std::optional<std::string> SetLink(std::string_view site, std::string_view player,
                                     std::string_view account);

  // Tests load several fake libraries in one process: forget the handle (the library stays
  // loaded) so the next Load binds another one.
  void ForgetForTesting();

 private:
  void* Find(const char* name) const;

  mutable std::mutex mutex_;
  void* handle_ = nullptr;
};

// Where the library lies: the executable's folder and the library's name.
std::string ServiceLibraryPath();

// A text the library handed over (UTF-8, may be null): copied, with every byte that does not
// belong to a valid UTF-8 sequence replaced by U+FFFD. A null text is empty.
std::string DecodeServiceText(const char* text);
// The same for at most the first `maxBytes` bytes of `text`, the bytes beyond never read; a
// character cut by the bound is left out whole.
std::string DecodeServiceText(const char* text, size_t maxBytes);

// The fixed texts the library is given.
inline constexpr const char* kServiceGroup = "VIPkefu";
inline constexpr const char* kServiceKind = "cs";
// "咨询-" in code page 936.
inline constexpr const char* kServicePrefixCp936 = "\xD7\xC9\xD1\xAF\x2D";
