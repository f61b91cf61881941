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

// The text after the program's own name in a whole command line (what GetCommandLineW gives),
// as the C runtime cuts it for WinMain's command-line argument: the name runs to the first
// character at or below a space outside quotes (quotes toggle, no escapes), and the characters
// at or below a space after it are skipped. The rest is returned as it is, for the start-up
// rules to read.
std::string_view ArgumentsAfterProgram(std::string_view commandLine);

}  // namespace platform
