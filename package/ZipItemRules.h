// How a zip entry's record becomes what the extraction layer reports and writes: its name as
// text, the cleaned name that decides where it lands, its attributes and its times. Plain
// functions of the record's fields, so each rule is tested without an archive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

// File attribute flags, as archives made on the desktop the program was designed for carry them.
inline constexpr uint32_t kZipAttrReadOnly = 0x01;
inline constexpr uint32_t kZipAttrHidden = 0x02;
inline constexpr uint32_t kZipAttrSystem = 0x04;
inline constexpr uint32_t kZipAttrFolder = 0x10;
inline constexpr uint32_t kZipAttrArchive = 0x20;

// Longest raw entry name the layer accepts, in bytes.
inline constexpr size_t kZipMaxNameBytes = 259;

// The raw name of an entry as UTF-8 text: malformed sequences become U+FFFD. Nothing when the
// name cannot be an entry name: longer than kZipMaxNameBytes (it would have to be cut, and a cut
// name is another file) or holding a NUL byte (the C string it would become ends early).
std::optional<std::string> DecodeZipName(std::string_view raw);

// The entry name with everything removed that could place the entry outside the folder it is
// extracted to: drive prefixes ("C:"), leading separators, and every way up ("..") with all that
// comes before it. "\" and "/" both separate names. The result is relative and has no ".."
// component; it may be empty.
std::string CleanZipName(std::string_view name);

// The attribute flags of an entry from its "version made by" field (the host system in the high
// byte) and its external attributes.
uint32_t ZipEntryAttributes(uint32_t versionMadeBy, uint32_t externalAttributes);

struct ZipEntryTimes {
  platform::FileTime atime = 0;
  platform::FileTime ctime = 0;
  platform::FileTime mtime = 0;
};

// The times of an entry: its DOS date and time (local time; date in the high 16 bits, as
// minizip reports it) for all three, then the Unix times of the first extended-timestamp ("UT")
// block of its local extra field where present.
ZipEntryTimes ZipEntryTimesFrom(uint32_t dosDateTime, std::span<const unsigned char> localExtra);
