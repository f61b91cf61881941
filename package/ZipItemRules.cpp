#include "package/ZipItemRules.h"

#include <array>

#include "platform/Utf8.h"

namespace {

using platform::Utf8SequenceLength;

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// Length in bytes of the first character of well-formed UTF-8 text.
size_t FirstCharLength(std::string_view s) {
  if (s.empty()) return 0;
  const size_t n = Utf8SequenceLength(s, 0);
  return n == 0 ? 1 : n;
}

uint16_t Le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int32_t Le32Signed(const unsigned char* p) {
  const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(v);
}

}  // namespace

std::optional<std::string> DecodeZipName(std::string_view raw) {
  if (raw.size() > kZipMaxNameBytes || raw.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    const size_t n = Utf8SequenceLength(raw, i);
    if (n == 0) {
      text += "\xEF\xBF\xBD";
      ++i;
    } else {
      text.append(raw.substr(i, n));
      i += n;
    }
  }
  return text;
}

std::string CleanZipName(std::string_view name) {
  std::string s(name);
  static constexpr std::array<std::string_view, 4> kWaysUp = {"\\..\\", "\\../", "/../", "/..\\"};
  for (;;) {
    const size_t first = FirstCharLength(s);
    if (s.size() > first && s[first] == ':') {
      s.erase(0, first + 1);
      continue;
    }
    if (!s.empty() && IsSeparator(s[0])) {
      s.erase(0, 1);
      continue;
    }
    bool dropped = false;
    for (std::string_view up : kWaysUp) {
      const size_t at = s.find(up);
      if (at != std::string::npos) {
        s.erase(0, at + up.size());
        dropped = true;
        break;
      }
    }
    if (dropped) continue;
    // The ways up that the patterns above cannot see, having no separator on one side: at the
    // start, alone, and at the end. Each drops what comes before it too.
    if (s.size() >= 3 && s[0] == '.' && s[1] == '.' && IsSeparator(s[2])) {
      s.erase(0, 3);
      continue;
    }
    if (s == ".." || (s.size() >= 3 && IsSeparator(s[s.size() - 3]) && s.ends_with(".."))) {
      s.clear();
      continue;
    }
    break;
  }
  return s;
}

uint32_t ZipEntryAttributes(uint32_t versionMadeBy, uint32_t externalAttributes) {
  const uint32_t host = (versionMadeBy >> 8) & 0xFF;
  if (host == 0 || host == 7 || host == 11 || host == 14) {
    // MS-DOS, Macintosh, NTFS and VFAT archives carry the attribute byte itself.
    return externalAttributes &
           (kZipAttrReadOnly | kZipAttrHidden | kZipAttrSystem | kZipAttrFolder | kZipAttrArchive);
  }
  // Everything else is read as a Unix mode in the high 16 bits.
  uint32_t attr = kZipAttrArchive;
  if ((externalAttributes & 0x40000000) != 0) attr |= kZipAttrFolder;
  if ((externalAttributes & 0x00800000) == 0) attr |= kZipAttrReadOnly;
  return attr;
}

ZipEntryTimes ZipEntryTimesFrom(uint32_t dosDateTime, std::span<const unsigned char> localExtra) {
  const uint32_t date = dosDateTime >> 16;
  const uint32_t time = dosDateTime & 0xFFFF;
  platform::LocalTime local;
  local.year = 1980 + static_cast<int>(date >> 9);
  local.month = static_cast<int>((date >> 5) & 0x0F);
  local.day = static_cast<int>(date & 0x1F);
  local.hour = static_cast<int>(time >> 11);
  local.minute = static_cast<int>((time >> 5) & 0x3F);
  local.second = static_cast<int>(time & 0x1F) * 2;
  const platform::FileTime dos = platform::LocalTimeToFileTime(local).value_or(0);
  ZipEntryTimes times{dos, dos, dos};

  const unsigned char* p = localExtra.data();
  size_t left = localExtra.size();
  while (left >= 5) {
    const uint16_t tag = Le16(p);
    const size_t size = Le16(p + 2);
    if (tag == 0x5455) {  // "UT", extended timestamp
      // A block that claims more than the field holds is read only as far as it goes.
      size_t avail = size < left - 4 ? size : left - 4;
      const unsigned char* d = p + 4;
      if (avail < 1) break;
      const unsigned flags = d[0];
      ++d;
      --avail;
      platform::FileTime* fields[3] = {&times.mtime, &times.atime, &times.ctime};
      for (int bit = 0; bit < 3; ++bit) {
        if ((flags & (1u << bit)) == 0) continue;
        if (avail < 4) break;
        *fields[bit] = platform::FileTimeFromUnix(Le32Signed(d));
        d += 4;
        avail -= 4;
      }
      break;
    }
    if (size > left - 4) break;
    p += 4 + size;
    left -= 4 + size;
  }
  return times;
}
