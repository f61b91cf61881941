// Deploying the plug-in package the executable carries: the customer-service library and what
// goes beside it, unpacked into the executable's folder.
#pragma once

#include <string>

#include "platform/Win.h"

inline constexpr const char* kPluginResourceType = "PLUGIN";
inline constexpr int kPluginResourceId = 159;
// The package is written here, in the target folder, only while it is being unpacked.
inline constexpr const char* kPluginArchiveName = "main.zip";
// The package is unpacked into this folder, in the target folder, and moved into place from it.
inline constexpr const char* kPluginStagingName = ".plugin-unpacking";

// Unpacks the package into `targetFolder` unless the customer-service library is there already
// (its presence alone marks a finished deployment). The files take their names only when every
// entry was unpacked whole, the library last; otherwise nothing of this run stays and the next
// start tries again. The archive written for the purpose is deleted in every case. Failures are
// silent.
void DeployPluginPackage(const std::string& targetFolder);

// Writes the package's bytes to a new file at `path`, replacing what had that name. FALSE when
// the executable carries no package or the file cannot be written.
BOOL WritePluginResource(const std::string& path);
