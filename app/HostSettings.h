// The hosts of the portal's sites: build-time defaults, overridden by keys of "static.ini".
#pragma once

#include <string>
#include <string_view>

class CIniSettings;

struct HostSettings {
  std::string portalHost;   // "PortalHost": access, activation, heartbeat, customer-service pages
  std::string gameHost;     // "GameHost": the game's home page
  std::string payHost;      // "PayHost": payment pages
  std::string forumHost;    // "ForumHost": the forum
  std::string serviceHost;  // "ServiceHost": the customer-service server
  std::string serviceSite;  // "ServiceSite": 8-digit customer-service site identifier
};

HostSettings DefaultHostSettings();
// The defaults with every valid key of the settings file applied; an invalid value (not a host
// name, IPv4 or bracketed IPv6 address with an optional port 1-65535; a site that is not 8
// digits) is ignored, so a typo cannot send the player's identifiers to another place.
HostSettings LoadHostSettings(const CIniSettings& ini);

bool IsValidHost(std::string_view host);
bool IsValidServiceSite(std::string_view site);
