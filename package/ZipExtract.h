// Extracting a whole zip archive file into a folder, and the folder helpers it uses.
#pragma once

#include <string>

#include "platform/Win.h"

// Extracts every entry of the archive at `archivePath` under `destination`, creating the
// destination (all its levels) when it does not exist. FALSE when either argument is empty, no
// file is at the archive path, the destination cannot be made, or the archive cannot be opened
// or counted. Entries that fail are skipped: TRUE means every entry was attempted, not that
// every entry was written.
BOOL ExtractZipToFolder(const std::string& destination, const std::string& archivePath);

// TRUE when `folder` is an existing folder.
BOOL FolderExists(const std::string& folder);

// Creates `folder` and each missing folder above it, from the top down. TRUE when the deepest
// one was created by this call (FALSE when it existed already).
BOOL CreateFolderTree(const std::string& folder);
