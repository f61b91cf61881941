#include "package/PluginPackage.h"

#include "package/ZipExtract.h"
#include "platform/FileNames.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/Resources.h"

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
  if (platform::FileExists(folder + platform::kServiceLibraryName)) return;
  const std::string archive = folder + kPluginArchiveName;
  WritePluginResource(archive);
  ExtractZipToFolder(folder, archive);
  platform::RemoveFile(archive);
}
