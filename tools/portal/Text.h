// Text helpers of the demo portal: escaping for HTML and JSON, page templates, query encoding.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace portal {

// Escapes the five characters that matter in HTML text and in quoted attribute values.
std::string HtmlEscape(std::string_view text);

// A JSON string literal, quotes included. Bytes that are not valid UTF-8 become U+FFFD, so the
// output is always valid JSON whatever the client sent.
std::string JsonString(std::string_view text);

// Percent-encodes every byte outside printable ASCII (and "%" itself stays as it is). Raw queries
// may carry 8-bit text in another code page; this keeps them readable and reversible in JSON.
std::string EscapeNonAscii(std::string_view text);

// Percent-encodes a query value (everything but unreserved characters).
std::string EncodeQueryValue(std::string_view value);

// Replaces each "{{key}}" of the template by the HTML-escaped value of that key; unknown keys
// become empty. Values are only ever placed as text or quoted attribute values in the pages.
std::string FillTemplate(std::string_view page, const std::map<std::string, std::string>& values);

// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& out);

}  // namespace portal
