// The names of the program's files on this platform.
#pragma once

namespace platform {

// The executable's base name: the uninstall key's name, the manifest's, the one processes are
// found by.
inline constexpr const char* kExecutableName = "mrxolbendifavq";
#ifdef _WIN32
// The executable's file name, as it lies in the install folder.
inline constexpr const char* kExecutableFileName = "mrxolbendifavq.exe";
inline constexpr const char* kUninstallerName = "unists.exe";
inline constexpr const char* kServiceLibraryName = "Lumichat_yx.dll";
// Shortcuts are shell links.
inline constexpr const char* kShortcutExtension = ".lnk";
inline constexpr const char* kShortcutName = "Aurvane.lnk";
// The value under the user's "Run" key that starts the program at log-in.
inline constexpr const char* kAutostartEntryName = "mrxolbendifavq";
#else
inline constexpr const char* kExecutableFileName = "mrxolbendifavq";
inline constexpr const char* kUninstallerName = "unists";
inline constexpr const char* kServiceLibraryName = "Lumichat_yx.so";
// Shortcuts are freedesktop desktop entries.
inline constexpr const char* kShortcutExtension = ".desktop";
inline constexpr const char* kShortcutName = "Aurvane.desktop";
// The entry in the desktop session's autostart folder.
inline constexpr const char* kAutostartEntryName = "mrxolbendifavq.desktop";
#endif

}  // namespace platform
