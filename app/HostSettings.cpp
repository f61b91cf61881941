/*
 * Starts from the built-in hosts and replaces each one only when its key in the settings file
 * passes a check of its form. The keys are judged one by one, so a bad value costs only its own
 * override. The checks look at characters, lengths and the port's range; no name is looked up.
 */
#include "app/HostSettings.h"

#include "BuildConfig.h"
#include "app/CIniSettings.h"

namespace {

bool IsHostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

bool IsValidPort(std::string_view port) {
  // Five digits keep the value at 99999 or less, so the sum cannot overflow before the range is
  // tested.
  if (port.empty() || port.size() > 5) return false;
  int value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

bool IsValidHost(std::string_view host) {
  std::string_view name = host;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    // At least two characters must stand between the brackets, as in "[::]", where the closing one
    // is at index 3.
    if (close == std::string_view::npos || close < 3) return false;
    for (char c : host.substr(1, close - 1)) {
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex && c != ':' && c != '.') return false;
    }
    const std::string_view rest = host.substr(close + 1);
    if (rest.empty()) return true;
    return rest.front() == ':' && IsValidPort(rest.substr(1));
  }
  // A second colon falls into the port and fails there as a non-digit, so an IPv6 address passes
  // only in brackets. "host:" fails too, its port being empty.
  if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
    if (!IsValidPort(port)) return false;
  }
  if (name.empty() || name.size() > 253 || name.front() == '.' || name.front() == '-') return false;
  for (char c : name) {
    if (!IsHostNameChar(c)) return false;
  }
  return name.find("..") == std::string_view::npos;
}

bool IsValidServiceSite(std::string_view site) {
  if (site.size() != 8) return false;
  for (char c : site) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

HostSettings DefaultHostSettings() {
  // The order must follow the fields of HostSettings: all are strings, so two swapped values would
  // still compile.
  return {build::kPortalHost, build::kGameHost,    build::kPayHost,
          build::kForumHost,  build::kServiceHost, build::kServiceSite};
}

HostSettings LoadHostSettings(const CIniSettings& ini) {
  HostSettings h = DefaultHostSettings();
  auto host = [&](const char* key, std::string& field) {
    // A missing key reads as "", which IsValidHost refuses, so the default stays without a
    // separate test.
    const std::string v = ini.ReadString(key, "");
    if (IsValidHost(v)) field = v;
  };
  host("PortalHost", h.portalHost);
  host("GameHost", h.gameHost);
  host("PayHost", h.payHost);
  host("ForumHost", h.forumHost);
  host("ServiceHost", h.serviceHost);
  const std::string site = ini.ReadString("ServiceSite", "");
  if (IsValidServiceSite(site)) h.serviceSite = site;
  return h;
}
