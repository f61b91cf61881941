// The zip extraction layer: a reader over one archive (a file or a block of memory) that reports
// its entries and writes them under a base folder, with their attributes and times. minizip and
// zlib read the structure and inflate; this layer decides names, places, attributes and times.
//
// Use: ZipOpen, ZipSetBaseDir, ZipGetItem with -1 for the number of entries, then for each index
// ZipGetItem and ZipUnzipItem with the item's name, finally ZipClose.
//
// Nothing an archive holds can make the layer create or write anything outside the base folder:
// names are cleaned of drives, leading separators and ways up; folders are entered one name at a
// time without following symbolic links; a file is always created afresh, never written through
// a link or another name of an existing file; link entries are written as plain files.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/FileSystem.h"

enum ZipResult : uint32_t {
  ZIP_OK = 0,
  // The archive cannot be opened or is not a zip archive; an output file cannot be created.
  ZIP_NOFILE = 0x200,
  // Writing an output file failed.
  ZIP_WRITE = 0x400,
  // The entry's record cannot be used: its local header does not match its central record, its
  // central record cannot be reached, its compression method is unknown, or its name has a NUL
  // byte or is longer than 259 bytes.
  ZIP_CORRUPT = 0x700,
  // The entry's local extra field cannot be reached or read.
  ZIP_READ = 0x800,
  // The entry is encrypted; no password is ever supplied.
  ZIP_PASSWORD = 0x1000,
  // No reader, or an index out of range.
  ZIP_ARGS = 0x10000,
  // Decompression failed, the data ended early, or the data does not match its checksum.
  ZIP_INFLATE = 0x5000000,
};

struct ZipItem {
  // The entry's index; for the query with index -1, the number of entries.
  int32_t index = 0;
  // The cleaned entry name, UTF-8 (empty for the -1 query): where the entry lands under the base
  // folder.
  std::string name;
  uint32_t attr = 0;  // kZipAttr* flags (package/ZipItemRules.h)
  platform::FileTime atime = 0;
  platform::FileTime ctime = 0;
  platform::FileTime mtime = 0;
  // Sizes as recorded; larger than 4 GiB reads as 0xFFFFFFFF.
  uint32_t comp_size = 0;
  uint32_t unc_size = 0;
};

struct ZipReader;

// Opens an existing archive file for reading; null when it cannot be opened or is not a zip
// archive. The base folder starts as the process's current folder.
ZipReader* ZipOpen(const std::string& archivePath);
// The same over bytes in memory, which must outlive the reader.
ZipReader* ZipOpenMemory(std::span<const unsigned char> bytes);

// Sets the folder entries are extracted under; a "/" is appended when missing. ZIP_ARGS for an
// empty folder.
ZipResult ZipSetBaseDir(ZipReader* reader, const std::string& folder);

// Reports entry `index`, or with -1 the number of entries (in item->index). Asking again for the
// entry reported last answers from memory without reading the archive.
ZipResult ZipGetItem(ZipReader* reader, int index, ZipItem* item);

// Writes entry `index` under the base folder, at `targetName` (normally the item's name; it is
// cleaned the same way, so it stays under the base folder too). A folder entry makes sure the
// folder exists. A file entry creates its folders, then the file, replacing what had that name;
// a partly written file stays after a failure.
ZipResult ZipUnzipItem(ZipReader* reader, int index, const std::string& targetName);

// Closes the archive and frees the reader.
ZipResult ZipClose(ZipReader* reader);
