#include "package/ZipExtract.h"

#include <vector>

#include "package/ZipReader.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

BOOL FolderExists(const std::string& folder) {
  return platform::IsFolder(folder) ? TRUE : FALSE;
}

BOOL CreateFolderTree(const std::string& folder) {
  const std::string text = folder.ends_with('/') ? folder : folder + "/";
  // Each path that ends before a separator, shortest first; repeated separators name no new
  // folder.
  std::vector<std::string> paths;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '/' && text[i - 1] != '/') paths.push_back(text.substr(0, i));
  }
  bool lastMade = false;
  for (const std::string& path : paths) lastMade = platform::CreateFolder(path);
  return lastMade ? TRUE : FALSE;
}

BOOL ExtractZipToFolder(const std::string& destination, const std::string& archivePath) {
  if (destination.empty() || archivePath.empty()) return FALSE;
  if (!platform::FileExists(archivePath)) return FALSE;
  if (!FolderExists(destination) && !CreateFolderTree(destination)) return FALSE;

  ZipReader* reader = ZipOpen(archivePath);
  if (reader == nullptr) return FALSE;
  ZipItem item;
  if (ZipSetBaseDir(reader, destination) != ZIP_OK || ZipGetItem(reader, -1, &item) != ZIP_OK) {
    ZipClose(reader);
    return FALSE;
  }
  const int count = item.index;
  for (int i = 0; i < count; ++i) {
    // A failed entry reports an empty name, and unzipping it fails the same way: nothing is
    // written for it.
    ZipGetItem(reader, i, &item);
    ZipUnzipItem(reader, i, item.name);
  }
  ZipClose(reader);
  return TRUE;
}
