// Resources carried inside the executable, looked up by type ("PNG", "ICON", "PLUGIN",
// "UNISTS", ...) and numeric id. The build links the bytes in and registers them before main
// runs (on Windows from the module's own resources, which the build makes from the same lists);
// tests register their own and may remove one to see what a missing resource does.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

using ResourceBytes = std::span<const unsigned char>;

// The bytes of resource (type, id); an empty span when there is none.
ResourceBytes FindResource(std::string_view type, int id);

// Adds or replaces resource (type, id). The bytes must outlive every lookup.
void RegisterResource(std::string_view type, int id, ResourceBytes bytes);

// Removes resource (type, id) if present.
void UnregisterResource(std::string_view type, int id);

}  // namespace platform
