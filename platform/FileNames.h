// The names of the program's files on this platform.
#pragma once

namespace platform {

inline constexpr const char* kExecutableName = "mrxolbendifavq";
inline constexpr const char* kUninstallerName = "unists";
inline constexpr const char* kServiceLibraryName = "Lumichat_yx.so";
inline constexpr const char* kShortcutName = "Aurvane.desktop";
// The entry in the desktop session's autostart folder.
inline constexpr const char* kAutostartEntryName = "mrxolbendifavq.desktop";

}  // namespace platform
