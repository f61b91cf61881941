// Page strings as the bridge passes them on. The engine hands the web-process side a script
// string only as UTF-8 text that ends at the first NUL and stops at a lone surrogate; its JSON
// form keeps both (as \u0000 and \udXXX escapes). This turns that JSON form into the whole text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The UTF-8 text of a JSON string literal (with its quotes): escapes decoded, NUL kept, each lone
// surrogate replaced by U+FFFD. Nothing for text that is not one string literal.
std::optional<std::string> TextOfJsonString(std::string_view json);
