/*
 * Rewrites byte strings so that they can stand inside HTML, JSON or a URL query, fills page
 * templates and reads whole files. The functions keep no state between calls, so they can run in
 * whatever order. JsonString relies on a UTF-8 check to copy valid sequences whole, the two
 * percent encoders share one hex writer, and FillTemplate passes its values through HtmlEscape.
 */
#include "Text.h"

#include <fstream>
#include <iterator>

namespace portal {

namespace {

// Length of the valid UTF-8 sequence at the start of s, or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view s) {
  // The unsigned cast matters: where char is signed, bytes from 0x80 up would be negative and fail
  // the range tests. s must not be empty, since byte 0 is read unchecked.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned min = 0;
  unsigned code = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Falling below min means an overlong form, such as E0 80 80 for 0. Surrogates and codes past
  // U+10FFFF can still get this far, as ED A0 80 (U+D800) and F4 90 80 80 (U+110000) do.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

constexpr char kHex[] = "0123456789ABCDEF";

void AppendPercent(std::string& out, unsigned char c) {
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t n = Utf8SequenceLength(text.substr(i));
      if (n == 0) {
        // Only one byte is skipped, so a cut-off sequence before a quote cannot swallow the quote,
        // which is then escaped as usual.
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0x0F];
        } else if (c == '<') {
          // Keeps the JSON harmless should a browser ever render it as HTML.
          out += "\\u003C";
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

std::string EscapeNonAscii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Space is encoded too, as %20, while an existing %41 passes through unchanged.
    if (c <= 0x20 || c >= 0x7F) {
      AppendPercent(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string EncodeQueryValue(std::string_view value) {
  std::string out;
  for (char ch : value) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out += ch;
    } else {
      AppendPercent(out, c);
    }
  }
  return out;
}

std::string FillTemplate(std::string_view page, const std::map<std::string, std::string>& values) {
  std::string out;
  out.reserve(page.size());
  size_t pos = 0;
  while (pos < page.size()) {
    const size_t open = page.find("{{", pos);
    if (open == std::string_view::npos) break;
    const size_t close = page.find("}}", open + 2);
    // An unclosed "{{" ends the loop, and the rest of the page is copied as it stands.
    if (close == std::string_view::npos) break;
    out.append(page.substr(pos, open - pos));
    // The key is matched exactly, inner spaces included. In "Hi {{n}}!" open is 3, close 6, the
    // key "n", and copying resumes at 8. Inserted values are not scanned again, so braces in them
    // stay plain text.
    const auto it = values.find(std::string(page.substr(open + 2, close - open - 2)));
    if (it != values.end()) out += HtmlEscape(it->second);
    pos = close + 2;
  }
  out.append(page.substr(pos));
  return out;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace portal
