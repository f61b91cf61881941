// The bytes minizip reads an archive from: a file on disk or a block of memory, offered through
// minizip's table of I/O callbacks. The archive starts at offset 0 of either.
#pragma once

#include <minizip/ioapi.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/FileSystem.h"

class ZipSource {
 public:
  // Nothing when `path` is not an existing regular file that can be read.
  static std::unique_ptr<ZipSource> FromFile(const std::string& path);
  // The bytes must outlive the source.
  static std::unique_ptr<ZipSource> FromMemory(std::span<const unsigned char> bytes);

  uint64_t Size() const { return size_; }
  // Fills `def` with callbacks that read this source; pass `this` as the archive "path".
  void Describe(zlib_filefunc64_def* def);

 private:
  ZipSource() = default;
  uLong Read(void* buffer, uLong n);
  long Seek(ZPOS64_T offset, int origin);
  // Copies from the small-read cache, refilling one of its blocks; false on a read error.
  bool ReadCached(unsigned char* out, size_t n);

  static voidpf OpenCb(voidpf opaque, const void* path, int mode);
  static uLong ReadCb(voidpf opaque, voidpf stream, void* buffer, uLong n);
  static uLong WriteCb(voidpf opaque, voidpf stream, const void* buffer, uLong n);
  static ZPOS64_T TellCb(voidpf opaque, voidpf stream);
  static long SeekCb(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
  static int CloseCb(voidpf opaque, voidpf stream);
  static int ErrorCb(voidpf opaque, voidpf stream);

  std::span<const unsigned char> memory_;
  platform::InputFile file_;
  bool isFile_ = false;
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
  bool error_ = false;

  // minizip reads headers a few bytes at a time, alternating between the central directory and
  // the local headers; two small blocks serve both without a system call per field. Reads of
  // entry data are large and go straight to the file.
  static constexpr size_t kBlockSize = 4096;
  struct Block {
    uint64_t start = 0;
    size_t length = 0;
    bool valid = false;
    uint64_t lastUse = 0;
    std::array<unsigned char, kBlockSize> bytes;
  };
  std::unique_ptr<std::array<Block, 2>> blocks_;
  uint64_t uses_ = 0;
};
