// Paths in the tests: the program holds paths as UTF-8 std::string, while std::filesystem takes
// a std::string in the system's narrow encoding (on Windows the ANSI code page, 936 under the
// tests' Wine). P and U8 convert between the two through UTF-8 on every system.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>

#include <cstdlib>
#endif

namespace testpaths {

inline std::filesystem::path P(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string U8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// stat() of a UTF-8 path.
#ifdef _WIN32
using Stat = struct _stat64;
inline int StatOf(const std::string& path, Stat* st) {
  return ::_wstat64(P(path).c_str(), st);
}
#else
using Stat = struct stat;
inline int StatOf(const std::string& path, Stat* st) {
  return ::stat(path.c_str(), st);
}
#endif

// A new, empty folder for one test, named `prefix` and a random part. On Windows it lies inside
// a folder named 玩家, so every path the tests hand the platform holds Chinese characters.
inline std::string MakeTempFolder(const std::string& prefix) {
#ifdef _WIN32
  const std::string base = U8(std::filesystem::temp_directory_path()) + "/\xE7\x8E\xA9\xE5\xAE\xB6";
  std::error_code error;
  std::filesystem::create_directories(P(base), error);
  std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string folder = base + "/" + prefix + std::to_string(random() % 1000000000);
    if (std::filesystem::create_directory(P(folder), error)) return folder;
  }
  return "";
#else
  std::string pattern = testing::TempDir() + prefix + "XXXXXX";
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
#endif
}

}  // namespace testpaths
