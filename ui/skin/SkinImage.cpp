/*
 * Decodes PNG resources into cairo surfaces and paints rectangles of them, copied or stretched. An
 * id leads through LoadSkinImage and DecodeSkinImage to a SkinImage, which owns the surface.
 * DrawSpriteFrame and DrawSkinImage both end in DrawSkinImagePart, which trims the source to the
 * image, leaves early outside the clip and picks a plain copy, a kept stretch or a fresh one.
 * Cut-outs and stretches are kept inside the image by const methods, so drawing changes its
 * caches; they go when the image is reset or replaced.
 */
#include "ui/skin/SkinImage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/Resources.h"

namespace {

// Starts at 1 because serial 0 marks an empty image.
std::atomic<uint64_t> gNextSerial{1};

struct ByteReader {
  const unsigned char* data;
  size_t size;
  size_t offset = 0;
};

// Cairo wants exactly `length` bytes or an error, so a short remainder fails the decode. `offset`
// never passes `size`, so the subtraction cannot wrap.
cairo_status_t ReadBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* reader = static_cast<ByteReader*>(closure);
  if (reader->size - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, reader->data + reader->offset, length);
  reader->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Takes over the caller's reference to `surface`, even when it is refused.
SkinImage::SkinImage(cairo_surface_t* surface, StripOrientation orientation)
    : orientation_(orientation) {
  if (surface == nullptr) return;
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // An error surface would put every context that draws it into an error state and end the
    // rest of that paint; an empty slot draws nothing and harms nothing.
    cairo_surface_destroy(surface);
    return;
  }
  surface_ = surface;
  serial_ = gNextSerial.fetch_add(1);
}

// The serial travels with the pixels, and `other` is left empty with serial 0. Without the self
// check, Reset would free the very surface being moved.
SkinImage& SkinImage::operator=(SkinImage&& other) noexcept {
  if (this != &other) {
    Reset();
    parts_ = std::exchange(other.parts_, {});
    stretched_ = std::exchange(other.stretched_, {});
    surface_ = std::exchange(other.surface_, nullptr);
    orientation_ = other.orientation_;
    serial_ = std::exchange(other.serial_, 0);
  }
  return *this;
}

void SkinImage::DropParts() {
  for (const KeptPart& part : parts_) cairo_surface_destroy(part.surface);
  parts_.clear();
  for (const KeptPart& part : stretched_) cairo_surface_destroy(part.surface);
  stretched_.clear();
}

// Copies `src` into a surface of its own, so that padding repeats this part's edge and not the
// next frame's pixels. The image must not be empty. The result stays the image's: callers must not
// destroy it.
cairo_surface_t* SkinImage::Part(const SkinRect& src) const {
  for (const KeptPart& part : parts_) {
    if (part.rect == src) return part.surface;
  }
  cairo_surface_t* part =
      cairo_image_surface_create(cairo_image_surface_get_format(surface_), src.width, src.height);
  cairo_t* cr = cairo_create(part);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The negative offset brings the corner of `src` to 0,0: a frame at y = 33 is painted from -33.
  cairo_set_source_surface(cr, surface_, -src.x, -src.y);
  cairo_paint(cr);
  cairo_destroy(cr);
  parts_.push_back({src, part});
  return part;
}

namespace {

// The largest stretch kept (in pixels): a caption band across a wide window fits, a window's
// whole body does not.
constexpr int64_t kKeptStretchPixels = 256 * 1024;

// Fills `cr`'s clip with the part `part` of an image stretched into `dest` (whole pixels).
void StretchInto(cairo_t* cr, cairo_surface_t* part, const SkinRect& src, double dx, double dy,
                 double sx, double sy) {
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
  // Edge pixels repeat outward, so a stretched slice never samples its neighbour.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_matrix_t m;
  // A pattern matrix maps destination to source, hence the inverse scale, with the shift applied
  // first. A part 10 wide stretched to 30 at dx = 100 has sx = 3, and x = 130 maps to (130 - 100)
  // / 3 = 10, its right edge.
  cairo_matrix_init_scale(&m, 1.0 / sx, 1.0 / sy);
  cairo_matrix_translate(&m, -dx, -dy);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, dx, dy, src.width * sx, src.height * sy);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

}  // namespace

// Keeps one size for each source rectangle; asking for another size frees the earlier surface.
// Null means too large to keep, and the caller stretches directly: 1000 x 200 is kept, 1000 x 300
// is not.
cairo_surface_t* SkinImage::Stretched(const SkinRect& src, int width, int height) const {
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kKeptStretchPixels) {
    return nullptr;
  }
  auto it = std::find_if(stretched_.begin(), stretched_.end(),
                         [&](const KeptPart& p) { return p.rect == src; });
  if (it != stretched_.end()) {
    if (cairo_image_surface_get_width(it->surface) == width &&
        cairo_image_surface_get_height(it->surface) == height) {
      return it->surface;
    }
    // A window that changed size wants its band at the new size only.
    cairo_surface_destroy(it->surface);
    stretched_.erase(it);
  }
  cairo_surface_t* out =
      cairo_image_surface_create(cairo_image_surface_get_format(surface_), width, height);
  cairo_t* cr = cairo_create(out);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  StretchInto(cr, Part(src), src, 0, 0, static_cast<double>(width) / src.width,
              static_cast<double>(height) / src.height);
  cairo_destroy(cr);
  cairo_surface_flush(out);
  stretched_.push_back({src, out});
  return out;
}

void SkinImage::Reset() {
  DropParts();
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  serial_ = 0;
}

int SkinImage::Width() const {
  return surface_ ? cairo_image_surface_get_width(surface_) : 0;
}
int SkinImage::Height() const {
  return surface_ ? cairo_image_surface_get_height(surface_) : 0;
}

// The reader can live on the stack because cairo reads the whole stream before returning. A failed
// decode yields an error surface, which the constructor turns into an empty image.
SkinImage DecodeSkinImage(const unsigned char* data, size_t size, StripOrientation orientation) {
  if (data == nullptr || size == 0) return {};
  ByteReader reader{data, size};
  return SkinImage(cairo_image_surface_create_from_png_stream(ReadBytes, &reader), orientation);
}

// The slot is overwritten even on failure, so its former image is gone when this returns false.
bool LoadSkinImage(int id, SkinImage* slot) {
  const platform::ResourceBytes bytes = platform::FindResource("PNG", id);
  const std::optional<SkinImageInfo> info = skin::FindSkinImageInfo(id);
  *slot = DecodeSkinImage(bytes.data(), bytes.size(),
                          info ? info->orientation : StripOrientation::kVertical);
  return !slot->empty();
}

// Reads the size from the header alone, without decoding any pixels.
std::optional<SIZE> SkinImageSize(int id) {
  const platform::ResourceBytes bytes = platform::FindResource("PNG", id);
  // The signature, then the IHDR chunk: length, type, width and height (big-endian).
  static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 24 bytes are the signature (8), chunk length (4), type (4), width (4) and height (4); the
  // check must precede the reads at 16 and 20.
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    return std::nullopt;
  }
  auto be32 = [&](size_t at) {
    const unsigned char* p = bytes.data() + at;
    // Bytes 00 00 04 AA give 4 * 256 + 170 = 1194.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  };
  const uint32_t w = be32(16), h = be32(20);
  // Cairo's image surfaces reach no further than 32767 pixels a side, and the bound also keeps the
  // casts to int in range.
  if (w == 0 || h == 0 || w > 32767 || h > 32767) return std::nullopt;
  return SIZE{static_cast<int>(w), static_cast<int>(h)};
}

// Tests against the clip's bounding box, so true may still paint nothing. Rectangles that only
// touch do not cross.
bool CrossesClip(cairo_t* cr, double x, double y, double width, double height) {
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  return x < x2 && x + width > x1 && y < y2 && y + height > y1;
}

void DrawSkinImage(cairo_t* cr, const SkinImage& image, const RECT& dest) {
  DrawSkinImagePart(cr, image, {dest.left, dest.top, dest.Width(), dest.Height()},
                    {0, 0, image.Width(), image.Height()});
}

void DrawSkinImagePart(cairo_t* cr, const SkinImage& image, const SkinRect& dest,
                       const SkinRect& src) {
  if (image.empty() || dest.width <= 0 || dest.height <= 0 || src.width <= 0 || src.height <= 0) {
    return;
  }
  // Only the part of `src` that lies on the image draws; the rest of `dest` stays untouched.
  const int x0 = std::max(src.x, 0);
  const int y0 = std::max(src.y, 0);
  const int x1 = std::min(src.x + src.width, image.Width());
  const int y1 = std::min(src.y + src.height, image.Height());
  if (x1 <= x0 || y1 <= y0) return;
  // The scale comes from the untrimmed `src`, so trimming moves nothing. With src.x = -10 and
  // width 40 drawn 80 wide at 100, sx = 2 and the image starts at 100 + 10 * 2 = 120.
  const double sx = static_cast<double>(dest.width) / src.width;
  const double sy = static_cast<double>(dest.height) / src.height;
  const double dx = dest.x + (x0 - src.x) * sx;
  const double dy = dest.y + (y0 - src.y) * sy;
  const double dw = (x1 - x0) * sx;
  const double dh = (y1 - y0) * sy;
  if (!CrossesClip(cr, dx, dy, dw, dh)) return;

  cairo_save(cr);
  const SkinRect part{x0, y0, x1 - x0, y1 - y0};
  cairo_surface_t* stretched = nullptr;
  if (dest.width == src.width && dest.height == src.height) {
    // 1:1 at whole pixels: a straight copy, which is what buttons and the launcher's
    // background are, and the fast path of the image backend.
    cairo_set_source_surface(cr, image.surface(), dest.x - src.x, dest.y - src.y);
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_fill(cr);
  } else if (part == src && (stretched = image.Stretched(src, dest.width, dest.height))) {
    // The whole part stretched to a whole-pixel place: the kept stretch holds those pixels.
    cairo_set_source_surface(cr, stretched, dest.x, dest.y);
    cairo_rectangle(cr, dest.x, dest.y, dest.width, dest.height);
    cairo_fill(cr);
  } else {
    // Reached by trimmed parts and by stretches too large to keep.
    StretchInto(cr, image.Part(part), part, dx, dy, sx, sy);
  }
  cairo_restore(cr);
}

// The button's rectangle sets the frame size, so it must match the strip: in a 75 x 25 horizontal
// strip of three, state 2 with a 25 wide button starts at x = 50. A state beyond the strip draws
// nothing.
SkinRect SpriteFrameSource(const SkinButton& button) {
  const int w = button.rect.Width();
  const int h = button.rect.Height();
  if (button.image != nullptr && button.image->orientation() == StripOrientation::kHorizontal) {
    return {button.state * w, 0, w, h};
  }
  return {0, button.state * h, w, h};
}

// Source and destination have the same size here, so a frame is copied and never stretched.
void DrawSpriteFrame(cairo_t* cr, const SkinButton& button) {
  if (button.image == nullptr) return;
  const RECT& r = button.rect;
  DrawSkinImagePart(cr, *button.image, {r.left, r.top, r.Width(), r.Height()},
                    SpriteFrameSource(button));
}
