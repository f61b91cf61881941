// Command line of the portal.
#pragma once

#include <string>

namespace portal {

struct Options {
  std::string host = "127.0.0.1";
  int port = 18650;  // 0 picks a free port
  std::string pagesDir;
  std::string logFile;
  bool help = false;
};

// Parses "--host H", "--port N", "--pages DIR", "--log FILE" (each also as "--name=value") and
// "--help". Returns an empty text on success, else what is wrong.
std::string ParseOptions(int argc, char** argv, Options& options);

// True for a literal loopback address (127.0.0.0/8 or ::1). Host names are refused: the portal
// must never be reachable from another machine, whatever a name resolves to.
bool IsLoopbackAddress(const std::string& host);

// The host as it goes into a URL (IPv6 addresses in brackets).
std::string UrlHost(const std::string& host);

inline constexpr const char* kUsage =
    "usage: portal [--host 127.0.0.1] [--port 18650] [--pages DIR] [--log FILE]\n"
    "  --host   loopback address to listen on (127.0.0.0/8 or ::1)\n"
    "  --port   port to listen on; 0 picks a free one\n"
    "  --pages  folder of the static pages\n"
    "  --log    append every request to FILE as a JSON line\n";

}  // namespace portal
