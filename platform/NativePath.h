// Paths and command lines as the system's own readers take them. The program joins names with
// "/"; where a path leaves the program for Windows' readers (registry values, shortcut targets,
// command lines) it is written with "\". Elsewhere a path is already native.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline std::string NativePath(std::string_view path) {
  std::string out(path);
#ifdef _WIN32
  // Byte-wise: no byte of a multibyte UTF-8 sequence is "/".
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
#endif
  return out;
}

// Arguments as one Windows command-line text that CommandLineToArgvW and the C runtime split
// back into the same words: a word with a space, a tab, a quote or nothing in it is quoted, a
// quote inside is escaped, and backslashes before a quote are doubled.
inline std::string WindowsArguments(const std::vector<std::string>& arguments) {
  std::string out;
  for (const std::string& word : arguments) {
    if (!out.empty()) out += ' ';
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
      out += word;
      continue;
    }
    out += '"';
    size_t backslashes = 0;
    for (const char c : word) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      backslashes = 0;
      out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
  }
  return out;
}

// A command line that starts `program` with `arguments`: the program's path always quoted (a
// Windows path holds no quote) with "\", then the arguments as above.
inline std::string WindowsCommandLine(std::string_view program,
                                      const std::vector<std::string>& arguments) {
  std::string line = "\"" + std::string(program) + "\"";
  for (char& c : line) {
    if (c == '/') c = '\\';
  }
  if (!arguments.empty()) line += " " + WindowsArguments(arguments);
  return line;
}

}  // namespace platform
