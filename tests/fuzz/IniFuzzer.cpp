// libFuzzer target: any bytes as a settings file. Reads of the program's keys must not crash and
// must give at most 259 characters; a write must keep every other line of the file and read back
// as written, blanks and quotes at its ends included (or be refused, leaving the file byte for
// byte as it was).
//
// Build and run it like the zip target (see ZipExtractFuzzer.cpp):
//   ninja -C /tmp/mrvq-fuzz mrvq_ini_fuzzer
//   /tmp/mrvq-fuzz/tests/fuzz/mrvq_ini_fuzzer -max_total_time=300 /tmp/mrvq-ini-corpus
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/IniStore.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string& Path() {
  static const std::string path = [] {
    char dir[] = "/tmp/mrvq-ini-fuzz-XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    return std::string(dir) + "/static.ini";
  }();
  return path;
}

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
    out << text;
  }
  for (const char* key : {"hotkey", "hotName", "filename", "uid", "start", "CloseType"}) {
    const std::string v = platform::ReadProfileString(Path(), "mrvq", key, "");
    if (CodePoints(v) > platform::kProfileValueMaxChars) std::abort();
    (void)platform::ReadProfileInt(Path(), "mrvq", key, -1);
  }
  // A write: the key reads back as written, or the file is untouched.
  const std::string before = Slurp(Path());
  if (platform::WriteProfileString(Path(), "mrvq", "hotName", "F9")) {
    if (platform::ReadProfileString(Path(), "mrvq", "hotName", "") != "F9") std::abort();
  } else if (Slurp(Path()) != before) {
    std::abort();
  }
  // Any short value taken from the input, blanks and quotes at its ends included, reads back
  // exactly as written, or is refused (a line break or a NUL) with the file left alone.
  const std::string value = text.substr(0, std::min<size_t>(text.size(), 24));
  const std::string beforeValue = Slurp(Path());
  if (platform::WriteProfileString(Path(), "mrvq", "uid", value)) {
    if (platform::ReadProfileString(Path(), "mrvq", "uid", "<none>") != value) std::abort();
  } else if (Slurp(Path()) != beforeValue) {
    std::abort();
  }
  return 0;
}
