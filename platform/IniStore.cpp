#include "platform/IniStore.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Ascii.h"
#include "platform/FileReplace.h"
#include "platform/IniFile.h"

namespace platform {
namespace {

using ini::FileState;
using ini::ReadOnly;
using ini::ReadWholeFile;
using ini::WriteTarget;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The integer reading looks at as many characters as the classic 30-character buffer held.
constexpr size_t kIntValueMaxChars = 29;

// Only ASCII letters fold: folding other scripts depends on a locale, and two machines must
// agree on which key a file holds.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  return AsciiEqualsIgnoreCase(a, b);
}

struct Line {
  size_t begin;  // first byte of the line
  size_t end;    // one past the last byte before the line break
  size_t next;   // first byte of the following line (== end when the file ends unterminated)
};

// LF, CRLF and a lone CR all end a line: files come from editors on every system, and a lone CR
// must not glue two lines into one key.
Line LineAt(std::string_view text, size_t pos) {
  size_t end = pos;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  size_t next = end;
  if (next < text.size()) {
    next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
  }
  return {pos, end, next};
}

// Where [section] key sits in a file's text, for a read and for a write.
struct Match {
  bool section_found = false;
  // Just past the section's last key line, or its header when it has no keys: where a new key
  // goes so it stays next to its siblings rather than after blank lines or the next section's
  // comments.
  size_t insert_at = 0;
  bool insert_line_unterminated = false;
  bool key_found = false;
  size_t value_begin = 0;  // the value with surrounding blanks excluded
  size_t value_end = 0;
};

Match Find(std::string_view text, std::string_view section, std::string_view key) {
  Match match;
  size_t pos = text.starts_with(kBom) ? kBom.size() : 0;
  bool inside = false;
  while (pos < text.size()) {
    const Line line = LineAt(text, pos);
    pos = line.next;
    const std::string_view content = text.substr(line.begin, line.end - line.begin);
    size_t lead = 0;
    while (lead < content.size() && IsBlank(content[lead])) ++lead;
    if (lead == content.size()) continue;
    if (content[lead] == '[') {
      // Later sections of the same name are ignored, so the search ends with the first one.
      if (inside) break;
      // A header missing its "]" still names a section: it can be nothing else, since no key
      // may start with "[".
      std::string_view name = content.substr(lead + 1);
      name = name.substr(0, name.find(']'));
      if (EqualsIgnoreAsciiCase(TrimBlanks(name), section)) {
        inside = match.section_found = true;
        match.insert_at = line.next;
        match.insert_line_unterminated = line.next == line.end;
      }
      continue;
    }
    if (!inside || content[lead] == ';') continue;
    const size_t equals = content.find('=', lead);
    if (equals == std::string_view::npos) continue;
    const std::string_view name = TrimBlanks(content.substr(lead, equals - lead));
    if (name.empty()) continue;
    match.insert_at = line.next;
    match.insert_line_unterminated = line.next == line.end;
    if (EqualsIgnoreAsciiCase(name, key)) {
      size_t begin = equals + 1;
      while (begin < content.size() && IsBlank(content[begin])) ++begin;
      size_t end = content.size();
      while (end > begin && IsBlank(content[end - 1])) --end;
      match.key_found = true;
      match.value_begin = line.begin + begin;
      match.value_end = line.begin + end;
      return match;
    }
  }
  return match;
}

// The bytes of the first `max_chars` characters of `s`. A lead byte takes along the continuation
// bytes it announces, so a valid sequence is never split; any other byte counts as a character
// of its own, which keeps the result bounded however broken the text is.
size_t PrefixBytes(std::string_view s, size_t max_chars) {
  size_t i = 0;
  for (size_t chars = 0; i < s.size() && chars < max_chars; ++chars) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t length = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 1;
    const size_t limit = i + length;
    ++i;
    while (i < s.size() && i < limit && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

// A stored value as a caller sees it: without its enclosing quotes, and ending at a NUL byte as
// the C strings the values end up in would. Whatever a read returns can be written back.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value.substr(0, value.find('\0'));
}

// How a settings file's text is stored. Inside, the text is UTF-8; a file saved as UTF-16 LE
// with its byte-order mark (Notepad's "Unicode", which the classic profile functions read and
// write as such) is read through UTF-8 and written back in its own encoding.
enum class Encoding { kUtf8, kUtf16Le };

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The file's text as UTF-8, and the encoding it was stored in. An unpaired surrogate becomes
// U+FFFD and an odd last byte (half a character) is dropped: nothing a file holds makes a read
// fail.
Encoding Decode(std::string* text) {
  if (!text->starts_with(kUtf16LeBom)) return Encoding::kUtf8;
  const std::string& in = *text;
  std::string out;
  out.reserve(in.size());
  auto unit = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(in[i])) |
           static_cast<uint32_t>(static_cast<unsigned char>(in[i + 1])) << 8;
  };
  for (size_t i = kUtf16LeBom.size(); i + 1 < in.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < in.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(cp, &out);
  }
  *text = std::move(out);
  return Encoding::kUtf16Le;
}

// UTF-8 text stored in `encoding`. A byte that starts no well-formed sequence stands for
// U+FFFD.
std::string Encode(std::string text, Encoding encoding) {
  if (encoding == Encoding::kUtf8) return text;
  std::string out(kUtf16LeBom);
  out.reserve(kUtf16LeBom.size() + text.size() * 2);
  auto put = [&](uint32_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 0;
    uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    bool ok = n != 0 && i + n <= text.size();
    for (size_t k = 1; ok && k < n; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!ok) {
      put(0xFFFD);
      ++i;
      continue;
    }
    i += n;
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

// Bytes no line can hold: a NUL would cut the value short for every C string it reaches.
bool HasForbiddenByte(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The line break new lines get: the file's own, judged by its first line, so a CRLF file stays
// CRLF throughout.
std::string_view LineBreakOf(std::string_view text) {
  const size_t at = text.find_first_of("\r\n");
  return at != std::string_view::npos && text.substr(at).starts_with("\r\n") ? "\r\n" : "\n";
}

// The file's text with [section] key=value stored; `section` and `key` already trimmed.
std::string WithValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value) {
  const Match match = Find(text, section, key);
  std::string out;
  if (match.key_found) {
    out.reserve(text.size() + value.size());
    out.append(text.substr(0, match.value_begin));
    out.append(value);
    out.append(text.substr(match.value_end));
    return out;
  }
  const std::string_view eol = LineBreakOf(text);
  std::string entry;
  entry.append(key).append("=").append(value).append(eol);
  if (match.section_found) {
    out.reserve(text.size() + entry.size() + eol.size());
    out.append(text.substr(0, match.insert_at));
    if (match.insert_line_unterminated) out.append(eol);
    out.append(entry);
    out.append(text.substr(match.insert_at));
    return out;
  }
  out.reserve(text.size() + entry.size() + section.size() + 8);
  out.append(text);
  const size_t body = text.starts_with(kBom) ? kBom.size() : 0;
  if (out.size() > body) {
    if (out.back() != '\n' && out.back() != '\r') out.append(eol);
    // A blank line before the new section, unless the file already ends with one.
    std::string_view rest(out);
    rest.remove_prefix(body);
    rest.remove_suffix(rest.ends_with("\r\n") ? 2 : 1);
    const size_t last_break = rest.find_last_of("\r\n");
    const std::string_view last =
        last_break == std::string_view::npos ? rest : rest.substr(last_break + 1);
    if (!TrimBlanks(last).empty()) out.append(eol);
  }
  out.append("[").append(section).append("]").append(eol).append(entry);
  return out;
}

// One change of a file: [section] key=stored, with `section` and `key` trimmed and `stored` in the
// form StoredProfileValue gives.
struct Change {
  std::string section;
  std::string key;
  std::string stored;
};

// The file's text with `changes` made in their order.
std::string WithChanges(std::string text, const std::vector<Change>& changes) {
  for (const Change& change : changes) {
    text = WithValue(text, change.section, change.key, change.stored);
  }
  return text;
}

// The changes this thread's batch holds back, file by file in the order they were first written.
struct HeldFile {
  std::string target;
  std::vector<Change> changes;
};

// The list lives on the heap only while it holds something, so no thread-local object is left
// with a destructor to run when the thread ends: MinGW's emulated thread-local storage can be
// freed before such destructors run, which then read freed memory.
thread_local std::vector<HeldFile>* t_held = nullptr;

std::vector<HeldFile>& Held() {
  if (t_held == nullptr) t_held = new std::vector<HeldFile>;
  return *t_held;
}

bool AnyHeld() {
  return t_held != nullptr && !t_held->empty();
}

void ReleaseHeldIfEmpty() {
  if (t_held != nullptr && t_held->empty()) {
    delete t_held;
    t_held = nullptr;
  }
}

HeldFile* HeldFor(const std::string& target) {
  if (t_held == nullptr) return nullptr;
  for (HeldFile& file : *t_held) {
    if (file.target == target) return &file;
  }
  return nullptr;
}

// Applies `changes` to the file at `target` in one read-modify-write and one durable replace.
bool PutChanges(const std::string& target, const std::vector<Change>& changes) {
  // The whole read-modify-write holds the folder's lock: another thread or process writing the
  // same file meanwhile would otherwise rebuild it from content without these keys, or its write
  // from content without them.
  const FolderLock lock(FolderOfPath(target));
  std::string text;
  struct stat info;
  const FileState state = ReadWholeFile(target, &text, &info);
  if (state == FileState::kUnreadable) return false;
  if (state == FileState::kRead && ReadOnly(target, info)) return false;
  // The file keeps the encoding it was saved in.
  const Encoding encoding = Decode(&text);
  const std::string updated = WithChanges(text, changes);
  // Nothing to change: the file already holds these values, and rewriting it would only cost a
  // flush to disk.
  if (state == FileState::kRead && updated == text) return true;
  return ReplaceFile(
      target, Encode(updated, encoding),
      {.flush = Flush::kContentAndName, .previous = state == FileState::kRead ? &info : nullptr});
}

// Puts out every file this thread's batch holds back; run when the batch ends.
bool PutHeldFiles() {
  bool ok = true;
  while (AnyHeld()) {
    std::vector<HeldFile> files = std::move(Held());
    Held().clear();
    for (const HeldFile& file : files) ok = PutChanges(file.target, file.changes) && ok;
  }
  ReleaseHeldIfEmpty();
  return ok;
}

}  // namespace

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback) {
  std::string text;
  const FileState state = ReadWholeFile(path, &text, nullptr);
  if (state == FileState::kUnreadable) return std::string(fallback);
  Decode(&text);
  // This thread sees the changes its batch still holds back for the file.
  if (const HeldFile* held = AnyHeld() ? HeldFor(WriteTarget(path)) : nullptr) {
    text = WithChanges(std::move(text), held->changes);
  } else if (state != FileState::kRead) {
    return std::string(fallback);
  }
  const Match match = Find(text, TrimBlanks(section), TrimBlanks(key));
  if (!match.key_found) return std::string(fallback);
  const std::string_view value = Unquote(
      std::string_view(text).substr(match.value_begin, match.value_end - match.value_begin));
  return std::string(value.substr(0, PrefixBytes(value, kProfileValueMaxChars)));
}

int ReadProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int fallback) {
  const std::string value = ReadProfileString(path, section, key, "");
  if (value.empty()) return fallback;
  return LeadingInt32(std::string_view(value).substr(0, PrefixBytes(value, kIntValueMaxChars)));
}

std::string StoredProfileValue(std::string_view value) {
  const bool padded = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  if (!padded && !quoted) return std::string(value);
  return "\"" + std::string(value) + "\"";
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  // Anything that would not come back from a read as the same one line is refused rather than
  // stored mangled.
  if (HasForbiddenByte(section) || HasForbiddenByte(key) || HasForbiddenByte(value)) return false;
  if (section.find(']') != std::string_view::npos) return false;
  if (key.empty() || key.front() == '[' || key.front() == ';' ||
      key.find('=') != std::string_view::npos) {
    return false;
  }
  if (path.empty() || path.back() == '/') return false;

  // Through a symbolic link the link's target is rewritten, so the link (a settings file shared
  // from elsewhere) stays a link. A dangling link is refused rather than replaced by a file.
  const std::string target = WriteTarget(path);
  if (target.empty()) return false;
  Change change{std::string(section), std::string(key), StoredProfileValue(value)};
  if (!InFlushBatch()) return PutChanges(target, {std::move(change)});

  // Held back for the batch's end; what would refuse the write is checked now, so the answer
  // means the same as outside a batch, and again when the change goes out.
  std::string text;
  struct stat info;
  const FileState state = ReadWholeFile(target, &text, &info);
  if (state == FileState::kUnreadable) return false;
  if (state == FileState::kRead && ReadOnly(target, info)) return false;
  // A new file needs a folder it can be made in.
  if (state == FileState::kMissing && !ini::CanCreateIn(FolderOfPath(target))) {
    return false;
  }
  if (HeldFile* held = HeldFor(target)) {
    held->changes.push_back(std::move(change));
    return true;
  }
  if (!AnyHeld()) AtBatchEnd(PutHeldFiles);
  Held().push_back({target, {std::move(change)}});
  return true;
}

bool WriteHeldProfileChanges(const std::string& path) {
  if (!AnyHeld()) return true;
  const std::string target = WriteTarget(path);
  std::vector<HeldFile>& held = Held();
  for (auto it = held.begin(); it != held.end(); ++it) {
    if (it->target != target) continue;
    const std::vector<Change> changes = std::move(it->changes);
    held.erase(it);
    ReleaseHeldIfEmpty();
    return PutChanges(target, changes);
  }
  return true;
}

}  // namespace platform
