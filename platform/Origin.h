// Origins of page addresses, and the origins the configured hosts stand for. The script object is
// offered only to documents of trusted origins.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "scheme://host[:port]" of an http or https address, lower-case, without the scheme's default
// port; "" for anything else (about:blank, data:, file:, malformed addresses).
std::string OriginOf(std::string_view url);

// The origins of a host setting ("host" or "host:port"): its http and its https origin.
std::vector<std::string> OriginsOfHost(std::string_view host);

bool IsTrustedOrigin(std::string_view origin, const std::vector<std::string>& trusted);

}  // namespace platform
