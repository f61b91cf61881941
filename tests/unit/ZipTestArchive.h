// Zip archives made byte by byte for the tests: any name, attribute, time, extra field, flag or
// size claim, including the ones no zip tool would write.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "tests/unit/TestPaths.h"
#ifdef _WIN32
#include "tests/support/win32/WinTestSupport.h"
#endif

namespace ziptest {

inline constexpr uint16_t kMadeByUnix = (3 << 8) | 20;
inline constexpr uint16_t kMadeByDos = (0 << 8) | 20;
inline constexpr uint32_t UnixMode(uint32_t mode) {
  return mode << 16;
}

inline constexpr uint32_t DosDateTime(int year, int month, int day, int hour, int minute,
                                      int second) {
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

struct Entry {
  std::string name;
  std::string data;  // the content the entry stands for
  bool deflate = false;
  uint16_t madeBy = kMadeByUnix;
  uint32_t externalAttr = UnixMode(0100644);
  uint32_t dosDateTime = DosDateTime(2024, 5, 6, 7, 8, 10);
  uint16_t flags = 0;
  std::string localExtra;
  std::string centralExtra;
  // Lies and damage.
  std::optional<std::string> payload;  // the bytes stored in place of the (compressed) data
  std::optional<uint32_t> claimedCompressed;
  std::optional<uint32_t> claimedUncompressed;
  std::optional<uint32_t> claimedCrc;
  std::optional<uint16_t> method;            // in both headers
  std::optional<std::string> localName;      // a local header that disagrees with the record
  std::optional<uint32_t> localSignature;    // a damaged local header
  std::optional<uint16_t> localExtraLength;  // a length that is not the extra field's
};

inline void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// An extra-field block: tag, size, data.
inline std::string ExtraBlock(uint16_t tag, const std::string& data) {
  std::string out;
  Put16(out, tag);
  Put16(out, static_cast<uint32_t>(data.size()));
  return out + data;
}

// An extended-timestamp ("UT") block with these flags and times (in the order the flags give).
inline std::string UtBlock(uint8_t flags, const std::vector<int32_t>& times) {
  std::string data(1, static_cast<char>(flags));
  for (int32_t t : times) Put32(data, static_cast<uint32_t>(t));
  return ExtraBlock(0x5455, data);
}

// Raw deflate, as zip entries hold it.
inline std::string Deflate(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline uint32_t Crc(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// The archive of `entries`; `claimedCount` replaces the number of entries the end record gives.
inline std::string MakeZip(const std::vector<Entry>& entries,
                           std::optional<uint16_t> claimedCount = std::nullopt) {
  std::string out;
  std::string central;
  for (const Entry& e : entries) {
    const std::string stored = e.payload ? *e.payload : (e.deflate ? Deflate(e.data) : e.data);
    const uint16_t method = e.method ? *e.method : (e.deflate ? 8 : 0);
    const uint32_t crc = e.claimedCrc ? *e.claimedCrc : Crc(e.data);
    const uint32_t csize =
        e.claimedCompressed ? *e.claimedCompressed : static_cast<uint32_t>(stored.size());
    const uint32_t usize =
        e.claimedUncompressed ? *e.claimedUncompressed : static_cast<uint32_t>(e.data.size());
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const std::string& localName = e.localName ? *e.localName : e.name;

    Put32(out, e.localSignature ? *e.localSignature : 0x04034b50);
    Put16(out, 20);
    Put16(out, e.flags);
    Put16(out, method);
    Put16(out, e.dosDateTime & 0xFFFF);
    Put16(out, e.dosDateTime >> 16);
    Put32(out, crc);
    Put32(out, csize);
    Put32(out, usize);
    Put16(out, static_cast<uint32_t>(localName.size()));
    Put16(out,
          e.localExtraLength ? *e.localExtraLength : static_cast<uint32_t>(e.localExtra.size()));
    out += localName;
    out += e.localExtra;
    out += stored;

    Put32(central, 0x02014b50);
    Put16(central, e.madeBy);
    Put16(central, 20);
    Put16(central, e.flags);
    Put16(central, method);
    Put16(central, e.dosDateTime & 0xFFFF);
    Put16(central, e.dosDateTime >> 16);
    Put32(central, crc);
    Put32(central, csize);
    Put32(central, usize);
    Put16(central, static_cast<uint32_t>(e.name.size()));
    Put16(central, static_cast<uint32_t>(e.centralExtra.size()));
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, e.externalAttr);
    Put32(central, offset);
    central += e.name;
    central += e.centralExtra;
  }
  const uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  const uint16_t count = claimedCount ? *claimedCount : static_cast<uint16_t>(entries.size());
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, count);
  Put16(out, count);
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

// `count` small stored files named "f00000" on, 64 bytes each: 152 bytes of archive an entry.
inline std::vector<Entry> SmallFiles(size_t count) {
  std::vector<Entry> entries;
  for (size_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    Entry e;
    e.name = "f" + std::string(number.size() < 5 ? 5 - number.size() : 0, '0') + number;
    e.data = std::string(64, static_cast<char>('a' + i % 26));
    entries.push_back(std::move(e));
  }
  return entries;
}

// The archive of `count` small files (SmallFiles) whose end record claims 65000 entries, more
// than its central directory holds, as a truncated or hostile archive's does.
inline std::string TruncatedCentralDirectory(size_t count) {
  return MakeZip(SmallFiles(count), 65000);
}

inline std::span<const unsigned char> Bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Sets the local time zone for the life of the object (DOS times in archives are local).
#ifdef _WIN32
// Windows has one time zone for the whole system, which a process cannot change without a
// privilege; the tests run under a Wine whose zone is UTC (cmake/wine-run.sh). Applied() tells
// whether the zone asked for is the one in force.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    const auto utc = [](int month) {
      const platform::LocalTime local{2024, month, 1, 12, 0, 0};
      return platform::LocalTimeToFileTime(local) ==
             platform::FileTimeFromUnix(month == 1 ? 1704110400 : 1719835200);
    };
    applied_ = std::string_view(tz) == "UTC0" && utc(1) && utc(7);
  }
  bool Applied() const { return applied_; }

 private:
  bool applied_ = false;
};
#else
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  bool Applied() const { return true; }

 private:
  std::optional<std::string> saved_;
};
#endif

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(testpaths::P(path), std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(testpaths::P(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new temporary folder's path ("" when none could be made).
inline std::string NewTempFolder() {
#ifdef _WIN32
  return testpaths::MakeTempFolder("mrvq-zip-");
#else
  std::string pattern = std::filesystem::temp_directory_path().string() + "/mrvq-zip-XXXXXX";
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
#endif
}

// A fresh temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() : path_(NewTempFolder()) {}
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(testpaths::P(path_), ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Everything below `root`, as relative paths; links are listed, not followed. Folders end in
// "/", links in "@".
inline std::set<std::string> ListTree(const std::string& root) {
  namespace fs = std::filesystem;
  std::set<std::string> out;
  const fs::path base = testpaths::P(root);
  for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator();
       ++it) {
    std::string rel = testpaths::U8(it->path().lexically_relative(base));
#ifdef _WIN32
    for (char& c : rel) {
      if (c == '\\') c = '/';
    }
#endif
#ifdef _WIN32
    // Windows' links and junctions are reparse points, which std::filesystem does not see here.
    if (wintest::IsReparsePoint(testpaths::U8(it->path()))) {
      rel += "@";
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      rel += "/";
    }
    out.insert(rel);
    continue;
#endif
    if (it->is_symlink()) {
      rel += "@";
    } else if (it->is_directory()) {
      rel += "/";
    }
    out.insert(rel);
  }
  return out;
}

}  // namespace ziptest
