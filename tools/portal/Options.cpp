/*
 * Turns the command line into an Options value and reports the first problem as text. Each
 * argument is split into name and value, the name is checked before a value is taken from the next
 * argument, and host, port and pages values are validated before they are stored.
 */
#include "Options.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <string_view>

namespace portal {

std::string ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    std::string_view name = arg;
    std::string value;
    bool hasValue = false;
    // Only the first equals sign splits, so "--log=a=b" gives the value "a=b".
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = std::string(arg.substr(eq + 1));
      hasValue = true;
    }
    if (name != "--host" && name != "--port" && name != "--pages" && name != "--log") {
      return "unknown argument: " + std::string(arg);
    }
    if (!hasValue) {
      if (i + 1 >= argc) return "missing value for " + std::string(name);
      value = argv[++i];
    }
    if (name == "--host") {
      if (!IsLoopbackAddress(value)) return "not a loopback address: " + value;
      options.host = value;
    } else if (name == "--port") {
      int port = -1;
      // The end check rejects trailing characters: "80x" stops at the x.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
        return "not a port number: " + value;
      }
      options.port = port;
    } else if (name == "--pages") {
      if (value.empty()) return "empty pages folder";
      options.pagesDir = value;
    } else {
      options.logFile = value;
    }
  }
  return {};
}

bool IsLoopbackAddress(const std::string& host) {
  in_addr v4{};
  // In host byte order the first octet is the top byte, so 0x7F000001 shifts down to 127.
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

std::string UrlHost(const std::string& host) {
  return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

}  // namespace portal
