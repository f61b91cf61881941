/*
 * Cuts command-line text into arguments, joins arguments into such text, and finds where the
 * arguments start after the program name. The functions share no state, but the joiner's quoting
 * must match the splitter's rules or arguments change on the way through. The program name is cut
 * by simpler rules, without escapes.
 */
#include "platform/CommandLine.h"

namespace platform {

std::vector<std::string> SplitWindowsCommandLine(std::string_view text) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = text.size();
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (true) {
    while (i < n && isBlank(text[i])) ++i;
    if (i >= n) break;
    std::string arg;
    int quotes = 0;  // odd while inside quotes
    size_t backslashes = 0;
    while (i < n) {
      const char c = text[i];
      if (isBlank(c) && quotes % 2 == 0) break;
      if (c == '\\') {
        ++backslashes;
        arg.push_back(c);
        ++i;
        continue;
      }
      if (c == '"') {
        if (backslashes % 2 == 0) {
          // The backslashes are already in arg, so half are taken back: four before a quote leave
          // two.
          arg.resize(arg.size() - backslashes / 2);
          ++quotes;
        } else {
          arg.resize(arg.size() - backslashes / 2 - 1);
          arg.push_back('"');
        }
        backslashes = 0;
        ++i;
        // A run of quotes: every third one is literal.
        while (i < n && text[i] == '"') {
          if (++quotes == 3) {
            arg.push_back('"');
            quotes = 0;
          }
          ++i;
        }
        // Back to 0, so that a later, separate quote opens quoting instead of counting as the
        // third of a run.
        if (quotes == 2) quotes = 0;
        continue;
      }
      backslashes = 0;
      arg.push_back(c);
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::string JoinWindowsCommandLine(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& arg : args) {
    if (!out.empty()) out.push_back(' ');
    // An empty argument must be quoted, or it would vanish when split.
    const bool needsQuotes = arg.empty() || arg.find_first_of(" \t\"") != std::string::npos;
    if (!needsQuotes) {
      out += arg;
      continue;
    }
    out.push_back('"');
    size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
      } else if (c == '"') {
        out.append(backslashes + 1, '\\');
        backslashes = 0;
      } else {
        backslashes = 0;
      }
      out.push_back(c);
    }
    // Doubles the trailing backslashes, so the closing quote is not read as escaped.
    out.append(backslashes, '\\');
    out.push_back('"');
  }
  return out;
}

std::string_view ArgumentsAfterProgram(std::string_view commandLine) {
  // Without the cast, UTF-8 bytes would be negative where char is signed and would end the name.
  auto atOrBelowSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t i = 0;
  const size_t n = commandLine.size();
  bool quoted = false;
  while (i < n && (!atOrBelowSpace(commandLine[i]) || quoted)) {
    if (commandLine[i] == '"') quoted = !quoted;
    ++i;
  }
  while (i < n && atOrBelowSpace(commandLine[i])) ++i;
  return commandLine.substr(i);
}

}  // namespace platform
