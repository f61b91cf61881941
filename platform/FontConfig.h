// The program's font configuration. The skin and the pages ask for the families "微软雅黑" and
// "宋体" (and their Latin names); the program carries a fontconfig file that includes the
// system's configuration and binds those names to installed CJK families. It is written to a
// folder only the user can write and named in FONTCONFIG_FILE, which fontconfig reads when it
// first initialises, in this process and in the browser engine's processes it starts.
#pragma once

#include <optional>
#include <string>

#include "platform/Resources.h"

namespace platform {

using EnvGetter = std::optional<std::string> (*)(const char* name);

// The folder the file goes into: "$XDG_RUNTIME_DIR/mrxolbendifavq" when the runtime folder is
// usable, else "<cache>/mrxolbendifavq-fonts" under $XDG_CACHE_HOME or ~/.cache; "" when the
// environment names neither. Not the engine's cache folder, which cache clearing empties.
std::string FontAliasFolder(EnvGetter env);

// Writes `conf` as "fonts.conf" into FontAliasFolder (made 0700 when missing; refused when it is
// a symbolic link, not the user's, or open to others) and sets FONTCONFIG_FILE to it. Call it
// before anything initialises fontconfig (before the backend starts). False, with the
// environment unchanged, when the file could not be written.
bool InstallFontAliases(ResourceBytes conf);

}  // namespace platform
