/*
 * Reduces an http or https address to one spelling of its origin, so that origins can be compared
 * as plain text. OriginOf cuts out scheme, host and port, has ValidHost check the host, and
 * answers "" once a part does not fit. OriginsOfHost sends a configured host down the same path,
 * so IsTrustedOrigin needs only an exact match.
 */
#include "platform/Origin.h"

#include <algorithm>

#include "platform/Ascii.h"

namespace platform {
namespace {

// A host name (letters, digits and the few marks host names and IPv4 addresses use) or a
// bracketed IPv6 address; anything else (spaces, control bytes, further colons, "\") is no
// address a window could be trusted to show.
bool ValidHost(std::string_view host) {
  // The host must not be empty, as front() needs a character; OriginOf tests that before it calls.
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2)) {
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex && c != ':' && c != '.') return false;
    }
    return true;
  }
  for (char c : host) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_' || c == '~' || c == '%';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::string OriginOf(std::string_view url) {
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos) return "";
  const std::string scheme = AsciiLower(url.substr(0, sep));
  if (scheme != "http" && scheme != "https") return "";
  std::string_view rest = url.substr(sep + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // Credentials are not part of the origin.
  if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  if (rest.empty()) return "";
  std::string_view host = rest;
  std::string_view port;
  if (rest.front() == '[') {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return "";
    host = rest.substr(0, close + 1);
    const std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return "";
      port = after.substr(1);
    }
  } else if (const size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
    // With a further colon, as in "a:1:2", the host becomes "a:1", which ValidHost refuses.
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (host.empty() || !ValidHost(host)) return "";
  for (char c : port) {
    if (c < '0' || c > '9') return "";
  }
  while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
  if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) port = {};
  std::string origin = scheme + "://" + AsciiLower(host);
  if (!port.empty()) origin += ":" + std::string(port);
  return origin;
}

std::vector<std::string> OriginsOfHost(std::string_view host) {
  std::vector<std::string> out;
  if (host.empty()) return out;
  for (const char* scheme : {"http://", "https://"}) {
    std::string origin = OriginOf(std::string(scheme) + std::string(host) + "/");
    if (!origin.empty()) out.push_back(std::move(origin));
  }
  return out;
}

bool IsTrustedOrigin(std::string_view origin, const std::vector<std::string>& trusted) {
  // OriginOf answers "" for an address it refuses, so that must not match even if the list holds
  // an empty entry.
  if (origin.empty()) return false;
  return std::find(trusted.begin(), trusted.end(), origin) != trusted.end();
}

}  // namespace platform
