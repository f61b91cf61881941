/*
 * Serves archive bytes to minizip through callbacks that share one position, one size and one
 * error flag, whether the bytes sit in memory or in a file. A factory fixes the size, Describe
 * hands out the callbacks, and OpenCb resets the position and the flag before reading starts.
 * Memory reads are plain copies; file reads go straight to the file when large and through two
 * cached blocks when small. Each successful copy advances the position.
 */
#include "package/ZipSource.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<ZipSource> ZipSource::FromFile(const std::string& path) {
  std::unique_ptr<ZipSource> source(new ZipSource());
  if (!source->file_.Open(path)) return nullptr;
  source->isFile_ = true;
  source->size_ = source->file_.Size();
  // Only file sources get the cache, so ReadCached may run only after Read has ruled out memory.
  source->blocks_ = std::make_unique<std::array<Block, 2>>();
  return source;
}

std::unique_ptr<ZipSource> ZipSource::FromMemory(std::span<const unsigned char> bytes) {
  std::unique_ptr<ZipSource> source(new ZipSource());
  source->memory_ = bytes;
  source->size_ = bytes.size();
  return source;
}

void ZipSource::Describe(zlib_filefunc64_def* def) {
  def->zopen64_file = &ZipSource::OpenCb;
  def->zread_file = &ZipSource::ReadCb;
  def->zwrite_file = &ZipSource::WriteCb;
  def->ztell64_file = &ZipSource::TellCb;
  def->zseek64_file = &ZipSource::SeekCb;
  def->zclose_file = &ZipSource::CloseCb;
  def->zerror_file = &ZipSource::ErrorCb;
  def->opaque = this;
}

bool ZipSource::ReadCached(unsigned char* out, size_t n) {
  auto& blocks = *blocks_;
  while (n > 0) {
    Block* hit = nullptr;
    for (Block& b : blocks) {
      if (b.valid && pos_ >= b.start && pos_ < b.start + b.length) hit = &b;
    }
    if (hit == nullptr) {
      // Replaces the less recently used block, the first one on a tie. The refill starts at the
      // current position, not at a multiple of the block size, so a forward run of small reads
      // gets the most from it.
      hit = blocks[0].lastUse <= blocks[1].lastUse ? &blocks[0] : &blocks[1];
      const int64_t got = file_.ReadAt(pos_, hit->bytes.data(), kBlockSize);
      if (got < 0) return false;
      hit->valid = got > 0;
      hit->start = pos_;
      hit->length = static_cast<size_t>(got);
      if (got == 0) return false;
    }
    hit->lastUse = ++uses_;
    const size_t offset = static_cast<size_t>(pos_ - hit->start);
    const size_t take = std::min(n, hit->length - offset);
    std::memcpy(out, hit->bytes.data() + offset, take);
    out += take;
    n -= take;
    pos_ += take;
  }
  return true;
}

uLong ZipSource::Read(void* buffer, uLong n) {
  if (n == 0) return 0;
  // minizip asks only for bytes it expects to be there, and takes a short read without an error
  // for a value; an archive that ends early must read as an error.
  if (pos_ >= size_ || n > size_ - pos_) error_ = true;
  if (pos_ >= size_) return 0;
  // With size 100, position 90 and n 20, the error flag is already set and want becomes 10.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(n, size_ - pos_));
  if (!isFile_) {
    std::memcpy(buffer, memory_.data() + pos_, want);
    pos_ += want;
    return static_cast<uLong>(want);
  }
  if (want >= kBlockSize) {
    const int64_t got = file_.ReadAt(pos_, buffer, want);
    if (got < 0) {
      error_ = true;
      return 0;
    }
    pos_ += static_cast<uint64_t>(got);
    return static_cast<uLong>(got);
  }
  const uint64_t before = pos_;
  if (!ReadCached(static_cast<unsigned char*>(buffer), want)) error_ = true;
  // ReadCached moves the position as it copies, so the difference counts the bytes delivered even
  // when it fails midway.
  return static_cast<uLong>(pos_ - before);
}

long ZipSource::Seek(ZPOS64_T offset, int origin) {
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      base = 0;
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = pos_;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = size_;
      break;
    default:
      return -1;
  }
  // Refuses a sum that would wrap around 64 bits and leaves the position as it was.
  if (offset > UINT64_MAX - base) return -1;
  // Positions past the end are allowed, as for a file; reads there deliver nothing.
  pos_ = base + offset;
  return 0;
}

voidpf ZipSource::OpenCb(voidpf opaque, const void* path, int mode) {
  // Only ever opened for reading, with this source itself as the "path".
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  if (path != opaque) return nullptr;
  auto* self = static_cast<ZipSource*>(opaque);
  self->pos_ = 0;
  self->error_ = false;
  return self;
}

uLong ZipSource::ReadCb(voidpf, voidpf stream, void* buffer, uLong n) {
  return static_cast<ZipSource*>(stream)->Read(buffer, n);
}

uLong ZipSource::WriteCb(voidpf, voidpf, const void*, uLong) {
  return 0;
}

ZPOS64_T ZipSource::TellCb(voidpf, voidpf stream) {
  return static_cast<ZipSource*>(stream)->pos_;
}

long ZipSource::SeekCb(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  return static_cast<ZipSource*>(stream)->Seek(offset, origin);
}

// Nothing is released here: the source belongs to whoever holds its unique_ptr and must outlive
// the minizip handle.
int ZipSource::CloseCb(voidpf, voidpf) {
  return 0;
}

// The flag stays set through later seeks and good reads, until OpenCb clears it.
int ZipSource::ErrorCb(voidpf, voidpf stream) {
  return static_cast<ZipSource*>(stream)->error_ ? 1 : 0;
}
