// The settings-file store: INI files read and written with the rules of the classic profile
// functions, so every value is text and every change reaches the disk at once.
//
// Reading: section and key names compare without regard to ASCII letter case, the first matching
// section and the first matching key in it win, white space around names and values is dropped,
// one pair of enclosing double or single quotes around a value is dropped, a missing file,
// section or key gives the default. Lines may end in LF or CRLF; a UTF-8 byte-order mark is
// skipped. Nothing a file holds can make a read fail or crash; it only yields defaults.
//
// Writing replaces the value of the first matching key in place, or appends the key to the end of
// the first matching section, or appends the section and the key to the end of the file. Every
// other byte of the file is kept. A change (or a batch's changes to one file) is written to a
// temporary file in the same folder, flushed to disk and renamed over the original, so a failed
// write (read-only folder, full disk) leaves the file exactly as it was. Each read-modify-write
// holds an advisory lock on the file's folder, so writers in other threads and other processes
// never lose each other's keys.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Longest value a string read returns, in characters (code points); longer values are cut.
inline constexpr size_t kProfileValueMaxChars = 259;

// The value of [section] key in the file at `path`, or `fallback` when the file, the section or
// the key is missing. Values are cut to kProfileValueMaxChars characters.
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback);

// The integer reading of [section] key: the default when the key is missing or its value is
// empty; otherwise optional leading white space, an optional sign and the leading decimal digits
// (none gives 0), wrapping like a 32-bit register on overflow.
int ReadProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int fallback);

// The text a value is stored as, so that the reader gives back exactly `value`: the reader drops
// blanks around a value and one pair of enclosing quotes, so a value with blanks at an end or
// with enclosing quotes of its own is stored inside one pair of double quotes more. Every other
// value is stored as it stands.
std::string StoredProfileValue(std::string_view value);

// Writes [section] key=value durably; a read gives back exactly `value` (see StoredProfileValue).
// Returns false, and leaves the file untouched, when the file is read-only (no write permission
// bit, or not writable by this process), when the write fails or when the section, key or
// value could not be stored as one line (a line break in any of them, a "]" in the section, a "="
// in the key, or an empty key) or the existing file cannot be read (its content would otherwise be
// lost). Through a symbolic link the link's target is rewritten and the link stays; a link that
// leads nowhere is refused.
//
// Inside a FlushBatch (platform/FileReplace.h) the write is checked as above at once but held
// back: reads on this thread see it at once, and when the batch ends every held-back change of a
// file goes out in one replace, under the folder's lock, merged into the file as it then stands
// (so nothing another process wrote meanwhile is lost). Other threads and processes see the
// changes from then on. A file that can no longer be written by then keeps its old content, and
// the batch's End answers false.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// Puts out at once what this thread's batch holds back for the file at `path`, so that code
// rewriting the file by other means starts from it. False when that write failed; true when
// nothing was held back.
bool WriteHeldProfileChanges(const std::string& path);

}  // namespace platform
