// What the uninstaller needs of the system it runs on: questions and reports in message boxes
// (GTK on Linux, MessageBoxW on Windows), its own path and the search for the running program.
#pragma once

#include <optional>
#include <string>

#include "platform/InstallFiles.h"
#include "platform/Win.h"

namespace unists {

// Makes message boxes possible; false when they cannot be shown (no display).
bool OpenMessageBoxes(int* argc, char*** argv);
// A message box with the buttons and icon of `style` (MB_*); answers the button chosen.
int ShowMessageBox(const std::string& text, const std::string& caption, UINT style);

// The uninstaller's own path, links resolved, names joined with "/"; "" when unknown.
std::string SelfPath();
// The environment's variable `name`.
std::optional<std::string> Env(const char* name);
// Whether a process runs whose executable is the program of base name `baseName`.
bool ProgramRunning(const std::string& baseName);

// Takes the uninstaller's own file `path` out of the install folder `root` as its last step.
// Linux removes it (a running program's file can go); Windows cannot delete a running image, so
// it moves it to the user's temporary folder, after which the install folder can go.
platform::RemoveResult RemoveSelf(const std::string& root, const std::string& path);

}  // namespace unists
