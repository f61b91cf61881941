// Command-line text as the desktop the program was designed for splits it, so a parameter string
// means the same on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits the arguments of a command line (the text after the program path): white space (space,
// tab) separates arguments outside quotes; 2n backslashes before a quote give n backslashes and
// the quote opens or closes quoting; 2n+1 backslashes before a quote give n backslashes and a
// literal quote; backslashes elsewhere are literal; of consecutive quotes every third is a
// literal quote.
std::vector<std::string> SplitWindowsCommandLine(std::string_view text);

// Joins arguments into command-line text that SplitWindowsCommandLine splits back into them.
std::string JoinWindowsCommandLine(const std::vector<std::string>& args);

}  // namespace platform
