#include "web/ScriptText.h"

namespace {

// Expects a value up to 0x10FFFF that is no surrogate; the caller replaces lone surrogates first.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The four hex digits of a \u escape at `at`, or nothing.
std::optional<char32_t> Hex4(std::string_view s, size_t at) {
  if (at + 4 > s.size()) return std::nullopt;
  char32_t v = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const char c = s[i];
    v <<= 4;
    if (c >= '0' && c <= '9') {
      v |= static_cast<char32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      v |= static_cast<char32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      v |= static_cast<char32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return v;
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::optional<std::string> TextOfJsonString(std::string_view json) {
  // The size test keeps a single quote mark from counting as both opening and closing.
  if (json.size() < 2 || json.front() != '"' || json.back() != '"') return std::nullopt;
  const std::string_view body = json.substr(1, json.size() - 2);
  std::string out;
  out.reserve(body.size());
  size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '"') return std::nullopt;  // the literal ended early
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    // Reached when the closing quote is itself escaped, leaving a backslash as the last of the
    // body.
    if (i + 1 >= body.size()) return std::nullopt;
    const char e = body[i + 1];
    i += 2;
    switch (e) {
      case '"':
      case '\\':
      case '/':
        out += e;
        continue;
      case 'b':
        out += '\b';
        continue;
      case 'f':
        out += '\f';
        continue;
      case 'n':
        out += '\n';
        continue;
      case 'r':
        out += '\r';
        continue;
      case 't':
        out += '\t';
        continue;
      case 'u':
        // Leaves only the switch; the other valid escapes have already continued the loop.
        break;
      default:
        return std::nullopt;
    }
    const std::optional<char32_t> unit = Hex4(body, i);
    if (!unit) return std::nullopt;
    i += 4;
    if (*unit >= 0xD800 && *unit <= 0xDBFF) {
      // A high surrogate makes a character only with the low one right after it.
      if (i + 6 <= body.size() && body[i] == '\\' && body[i + 1] == 'u') {
        const std::optional<char32_t> low = Hex4(body, i + 2);
        if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
          AppendUtf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
          i += 6;
          continue;
        }
      }
      AppendUtf8(out, kReplacement);
    } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, *unit);
    }
  }
  return out;
}
