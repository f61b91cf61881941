#include "package/ZipReader.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "package/ZipItemRules.h"
#include "package/ZipSource.h"

namespace {

// Data is copied through one buffer of this size per reader.
constexpr unsigned kCopyBufferSize = 16384;
// Every entry needs a central-directory record of at least this many bytes, so an archive
// cannot hold more entries than its size allows, whatever its end record claims.
constexpr uint64_t kMinCentralRecord = 46;
constexpr uLong kFlagEncrypted = 0x1;

uint32_t Saturate32(ZPOS64_T v) {
  return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// The names of a cleaned path, without empty ones and without "." (which means "here").
std::vector<std::string_view> PathNames(std::string_view path) {
  std::vector<std::string_view> names;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      std::string_view name = path.substr(start, i - start);
      if (!name.empty() && name != ".") names.push_back(name);
      start = i + 1;
    }
  }
  return names;
}

}  // namespace

struct ZipReader {
  std::unique_ptr<ZipSource> source;
  unzFile archive = nullptr;
  int count = 0;
  // The entry open for reading, -1 when none.
  int currentEntry = -1;
  // The entry minizip stands on, -1 when it must start again from the first.
  int position = -1;
  // Entries from this index on cannot be reached: the walk from the first entry failed on the
  // way to it (the end record claims more entries than the central directory holds). Knowing it
  // keeps every later index from walking the whole directory again only to fail at the same
  // place, which made extraction take time in the square of the archive's size.
  int reachable = INT_MAX;
  std::string baseFolder;
  int cachedIndex = -1;
  ZipItem cachedItem;
  bool cachedEncrypted = false;
  std::unique_ptr<unsigned char[]> copyBuffer;
  // The folder the last file entry was created in, kept open with the names that lead to it
  // from the base folder: the entries of one folder mostly follow each other, and walking to it
  // name by name again for every file costs about a tenth of extracting a small file.
  platform::Folder lastFolder;
  std::vector<std::string> lastFolderNames;
};

namespace {

void CloseCurrentEntry(ZipReader* r) {
  if (r->currentEntry >= 0) unzCloseCurrentFile(r->archive);
  r->currentEntry = -1;
}

ZipReader* OpenWith(std::unique_ptr<ZipSource> source) {
  if (source == nullptr) return nullptr;
  zlib_filefunc64_def io{};
  source->Describe(&io);
  unzFile archive = unzOpen2_64(source.get(), &io);
  if (archive == nullptr) return nullptr;
  unz_global_info64 info{};
  if (unzGetGlobalInfo64(archive, &info) != UNZ_OK) {
    unzClose(archive);
    return nullptr;
  }
  auto* r = new ZipReader();
  const uint64_t room = source->Size() / kMinCentralRecord;
  r->count = static_cast<int>(std::min<uint64_t>({info.number_entry, room, INT_MAX}));
  r->source = std::move(source);
  r->archive = archive;
  const std::string cwd = platform::CurrentFolder();
  r->baseFolder = cwd.ends_with('/') ? cwd : cwd + "/";
  return r;
}

// Moves minizip to entry `index`: from the first entry when the index lies behind, then one
// entry at a time. An extraction asks for the entries in order, so the whole directory is walked
// once.
ZipResult MoveTo(ZipReader* r, int index) {
  if (index >= r->reachable) return ZIP_CORRUPT;
  if (r->position < 0 || index < r->position) {
    r->position = -1;
    if (unzGoToFirstFile(r->archive) != UNZ_OK) {
      r->reachable = 0;
      return ZIP_CORRUPT;
    }
    r->position = 0;
  }
  while (r->position < index) {
    if (unzGoToNextFile(r->archive) != UNZ_OK) {
      r->reachable = r->position + 1;
      r->position = -1;
      return ZIP_CORRUPT;
    }
    ++r->position;
  }
  return ZIP_OK;
}

// Reads the record of the entry minizip stands on, checks its local header and reads its local
// extra field; caches the item on success.
ZipResult ComputeItem(ZipReader* r, int index) {
  unz_file_info64 info{};
  char rawName[kZipMaxNameBytes + 1];
  if (unzGetCurrentFileInfo64(r->archive, &info, rawName, sizeof(rawName), nullptr, 0, nullptr,
                              0) != UNZ_OK) {
    return ZIP_CORRUPT;
  }
  if (info.size_filename > kZipMaxNameBytes) return ZIP_CORRUPT;
  // Only stored and deflated data can be read; minizip would hand out anything else raw.
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return ZIP_CORRUPT;
  const std::optional<std::string> name =
      DecodeZipName(std::string_view(rawName, info.size_filename));
  if (!name) return ZIP_CORRUPT;

  // Opening the entry raw compares its local header with the central record and finds its
  // local extra field, without starting decompression.
  if (unzOpenCurrentFile2(r->archive, nullptr, nullptr, 1) != UNZ_OK) return ZIP_CORRUPT;
  const int extraSize = unzGetLocalExtrafield(r->archive, nullptr, 0);
  std::vector<unsigned char> extra(extraSize > 0 ? static_cast<size_t>(extraSize) : 0);
  if (extraSize < 0 ||
      (extraSize > 0 && unzGetLocalExtrafield(r->archive, extra.data(),
                                              static_cast<unsigned>(extraSize)) != extraSize)) {
    unzCloseCurrentFile(r->archive);
    return ZIP_READ;
  }
  unzCloseCurrentFile(r->archive);

  ZipItem item;
  item.index = index;
  item.name = CleanZipName(*name);
  item.attr = ZipEntryAttributes(static_cast<uint32_t>(info.version),
                                 static_cast<uint32_t>(info.external_fa));
  const ZipEntryTimes times = ZipEntryTimesFrom(static_cast<uint32_t>(info.dosDate), extra);
  item.atime = times.atime;
  item.ctime = times.ctime;
  item.mtime = times.mtime;
  item.comp_size = Saturate32(info.compressed_size);
  item.unc_size = Saturate32(info.uncompressed_size);
  r->cachedIndex = index;
  r->cachedItem = std::move(item);
  r->cachedEncrypted = (info.flag & kFlagEncrypted) != 0;
  return ZIP_OK;
}

// Moves to the entry and makes its item the cached one.
ZipResult LoadItem(ZipReader* r, int index) {
  if (const ZipResult moved = MoveTo(r, index); moved != ZIP_OK) return moved;
  if (index == r->cachedIndex) return ZIP_OK;
  return ComputeItem(r, index);
}

// Opens the base folder, creating it (one level) when it is missing.
platform::Folder OpenBase(const ZipReader* r) {
  platform::Folder base;
  if (!base.Open(r->baseFolder)) {
    platform::CreateFolder(r->baseFolder);
    base.Open(r->baseFolder);
  }
  return base;
}

// Opens, creating what is missing, the folders `names` below the base folder; a closed folder
// when any of them cannot be made or is not a real folder.
platform::Folder OpenFolders(const ZipReader* r, const std::vector<std::string_view>& names) {
  platform::Folder folder = OpenBase(r);
  for (std::string_view name : names) {
    if (!folder.IsOpen()) break;
    folder = folder.OpenOrCreateChild(name);
  }
  return folder;
}

// The folder `names` below the base folder, as OpenFolders gives it, kept open for the next
// entry; `reused` tells whether it was the folder kept from the entry before.
platform::Folder& FolderFor(ZipReader* r, const std::vector<std::string_view>& names,
                            bool* reused) {
  *reused = r->lastFolder.IsOpen() && std::ranges::equal(names, r->lastFolderNames);
  if (!*reused) {
    r->lastFolder = OpenFolders(r, names);
    r->lastFolderNames.assign(names.begin(), names.end());
  }
  return r->lastFolder;
}

// Copies the entry minizip stands on into `out`.
ZipResult CopyEntry(ZipReader* r, int index, platform::OutputFile& out, const ZipItem& item) {
  if (r->cachedEncrypted) return ZIP_PASSWORD;
  const int opened = unzOpenCurrentFile(r->archive);
  if (opened != UNZ_OK) return opened == UNZ_BADZIPFILE ? ZIP_CORRUPT : ZIP_INFLATE;
  r->currentEntry = index;
  if (!r->copyBuffer) r->copyBuffer = std::make_unique<unsigned char[]>(kCopyBufferSize);
  for (;;) {
    const int n = unzReadCurrentFile(r->archive, r->copyBuffer.get(), kCopyBufferSize);
    if (n > 0) {
      if (!out.Write(r->copyBuffer.get(), static_cast<size_t>(n))) return ZIP_WRITE;
      continue;
    }
    // Nothing more: the end only when all the recorded size arrived; a stream that ends early
    // is damaged data, not a shorter file.
    if (n < 0 || unzeof(r->archive) != 1) return ZIP_INFLATE;
    break;
  }
  r->currentEntry = -1;
  if (unzCloseCurrentFile(r->archive) != UNZ_OK) return ZIP_INFLATE;  // checksum mismatch
  // The creation time has no place on this platform; the other two are kept.
  out.SetTimes(item.atime, item.mtime);
  return ZIP_OK;
}

}  // namespace

ZipReader* ZipOpen(const std::string& archivePath) {
  return OpenWith(ZipSource::FromFile(archivePath));
}

ZipReader* ZipOpenMemory(std::span<const unsigned char> bytes) {
  return OpenWith(ZipSource::FromMemory(bytes));
}

ZipResult ZipSetBaseDir(ZipReader* reader, const std::string& folder) {
  if (reader == nullptr || folder.empty()) return ZIP_ARGS;
  reader->baseFolder = folder.ends_with('/') ? folder : folder + "/";
  reader->lastFolder = platform::Folder();
  return ZIP_OK;
}

ZipResult ZipGetItem(ZipReader* reader, int index, ZipItem* item) {
  if (item != nullptr) {
    item->index = 0;
    item->name.clear();
  }
  if (reader == nullptr || item == nullptr || index < -1 || index >= reader->count) {
    return ZIP_ARGS;
  }
  CloseCurrentEntry(reader);
  if (index == -1) {
    *item = ZipItem{};
    item->index = reader->count;
    return ZIP_OK;
  }
  if (index != reader->cachedIndex) {
    if (const ZipResult loaded = LoadItem(reader, index); loaded != ZIP_OK) return loaded;
  }
  *item = reader->cachedItem;
  return ZIP_OK;
}

ZipResult ZipUnzipItem(ZipReader* reader, int index, const std::string& targetName) {
  if (reader == nullptr) return ZIP_ARGS;
  CloseCurrentEntry(reader);
  if (index < 0 || index >= reader->count) return ZIP_ARGS;
  if (const ZipResult loaded = LoadItem(reader, index); loaded != ZIP_OK) return loaded;
  const ZipItem item = reader->cachedItem;

  const std::string target = CleanZipName(targetName);
  if ((item.attr & kZipAttrFolder) != 0) {
    // Folders that cannot be made are skipped; the entries inside them then fail on their own.
    OpenFolders(reader, PathNames(target));
    return ZIP_OK;
  }

  size_t split = target.size();
  while (split > 0 && !IsSeparator(target[split - 1])) --split;
  const std::string file = target.substr(split);
  const std::vector<std::string_view> names = PathNames(std::string_view(target).substr(0, split));
  const bool readOnly = (item.attr & kZipAttrReadOnly) != 0;
  bool reused = false;
  platform::OutputFile out;
  if (!out.Create(FolderFor(reader, names, &reused), file, readOnly)) {
    // The folder kept open may have been removed or replaced since; walk to it afresh.
    if (!reused) return ZIP_NOFILE;
    reader->lastFolder = platform::Folder();
    if (!out.Create(FolderFor(reader, names, &reused), file, readOnly)) return ZIP_NOFILE;
  }

  ZipResult result = CopyEntry(reader, index, out, item);
  CloseCurrentEntry(reader);
  if (!out.Close() && result == ZIP_OK) result = ZIP_WRITE;
  return result;
}

ZipResult ZipClose(ZipReader* reader) {
  if (reader == nullptr) return ZIP_ARGS;
  CloseCurrentEntry(reader);
  unzClose(reader->archive);
  delete reader;
  return ZIP_OK;
}
