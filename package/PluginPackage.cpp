#include "package/PluginPackage.h"

#include <cstdio>
#include <string>
#include <vector>

#include "package/ZipReader.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/FileSystem.h"
#include "platform/InstallFiles.h"
#include "platform/Platform.h"
#include "platform/Resources.h"

namespace {

// Extracts every entry of `archive` under `folder`; true only when each one was written whole.
bool ExtractEveryEntry(const std::string& folder, const std::string& archive) {
  ZipReader* reader = ZipOpen(archive);
  if (reader == nullptr) return false;
  ZipItem item;
  bool complete =
      ZipSetBaseDir(reader, folder) == ZIP_OK && ZipGetItem(reader, -1, &item) == ZIP_OK;
  const int count = complete ? item.index : 0;
  for (int i = 0; complete && i < count; ++i) {
    complete =
        ZipGetItem(reader, i, &item) == ZIP_OK && ZipUnzipItem(reader, i, item.name) == ZIP_OK;
  }
  ZipClose(reader);
  return complete;
}

// Moves what `staging` holds into `folder`, the customer-service library last: it marks the
// deployment as done, so it takes its name only once everything beside it is in place.
bool MoveIntoPlace(const std::string& staging, const std::string& folder) {
  const std::string marker = platform::kServiceLibraryName;
  std::vector<std::string> names =
      platform::FolderNames(staging).value_or(std::vector<std::string>{});
  bool haveMarker = false;
  std::erase_if(names, [&](const std::string& n) { return n == marker && (haveMarker = true); });
  if (!haveMarker) return false;
  names.push_back(marker);
  for (const std::string& name : names) {
    if (!platform::MoveReplacing(staging + "/" + name, folder + name)) return false;
  }
  return true;
}

}  // namespace

BOOL WritePluginResource(const std::string& path) {
  const platform::ResourceBytes bytes =
      platform::FindResource(kPluginResourceType, kPluginResourceId);
  if (bytes.empty()) return FALSE;
  const size_t slash = path.rfind('/');
  const std::string folderPath = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  platform::Folder folder;
  platform::OutputFile out;
  if (!folder.Open(folderPath) || !out.Create(folder, name, false)) return FALSE;
  const bool written = out.Write(bytes.data(), bytes.size());
  return out.Close() && written ? TRUE : FALSE;
}

void DeployPluginPackage(const std::string& targetFolder) {
  // Without a folder there is nowhere to deploy to (and the current folder is not the place).
  if (targetFolder.empty()) return;
  const std::string folder = targetFolder.ends_with('/') ? targetFolder : targetFolder + "/";
  const std::string library = folder + platform::kServiceLibraryName;
  if (platform::FileExists(library)) return;
  // Two launchers starting at once would unpack into the same names; the second one waits and
  // then finds the library in place.
  const std::string root = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
  const platform::FolderLock lock(root);
  if (platform::FileExists(library)) return;

  // The package is unpacked beside its final place under names of its own and moved into place
  // only when every file arrived whole: an unpacking that fails or is cut short leaves no
  // library behind, so the next start tries again instead of taking a broken one for done.
  const std::string archive = folder + kPluginArchiveName;
  const std::string staging = folder + kPluginStagingName;
  platform::RemoveTreeInside(root, staging);
  if (WritePluginResource(archive) && platform::CreateFolders(staging) &&
      ExtractEveryEntry(staging, archive)) {
    MoveIntoPlace(staging, folder);
  }
  platform::RemoveTreeInside(root, staging);
  platform::RemoveFile(archive);
}
