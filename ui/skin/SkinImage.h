// Skin images and the buttons cut from them. A window loads each image it needs once, keeps it
// in a slot of its own for its whole life, and draws from it; a slot may be empty (the resource
// was missing or did not decode), and every drawing operation then draws nothing, so a window
// with parts of its skin missing still works.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Win.h"
#include "ui/skin/SkinCatalogue.h"

// A rectangle as x, y, width and height, in pixels; the form image parts are given in.
struct SkinRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const SkinRect&) const = default;
};

// A decoded PNG (premultiplied ARGB32, or RGB24 for an opaque one) and the way its frames are
// laid out. Owns its pixels; movable, not copyable.
class SkinImage {
 public:
  SkinImage() = default;
  // Takes over `surface` (one reference). A surface in an error state leaves the slot empty.
  SkinImage(cairo_surface_t* surface, StripOrientation orientation);
  ~SkinImage() { Reset(); }
  SkinImage(SkinImage&& other) noexcept { *this = std::move(other); }
  SkinImage& operator=(SkinImage&& other) noexcept;
  SkinImage(const SkinImage&) = delete;
  SkinImage& operator=(const SkinImage&) = delete;

  void Reset();
  bool empty() const { return surface_ == nullptr; }
  explicit operator bool() const { return surface_ != nullptr; }
  // 0 for an empty slot.
  int Width() const;
  int Height() const;
  StripOrientation orientation() const { return orientation_; }
  cairo_surface_t* surface() const { return surface_; }
  // Differs for every image ever decoded, so painters that keep an image between repaints can
  // tell whether the background they drew last time is still the same one.
  uint64_t serial() const { return serial_; }
  // The part `src` (which lies on the image) as an image of its own, made at its first use and
  // kept: a stretched part is drawn from it without the engine copying the part for every draw.
  cairo_surface_t* Part(const SkinRect& src) const;
  // The part `src` (which lies on the image) stretched to `width` x `height` as a stretch of it
  // to a whole-pixel place draws it, made at its first use and kept until the part is wanted at
  // another size: a stretched band repainted piece by piece (animation steps, hover looks)
  // becomes a straight copy. Nothing when the stretch is too large to keep.
  cairo_surface_t* Stretched(const SkinRect& src, int width, int height) const;

 private:
  struct KeptPart {
    SkinRect rect;
    cairo_surface_t* surface;
  };
  void DropParts();

  mutable std::vector<KeptPart> parts_;
  mutable std::vector<KeptPart> stretched_;  // rect: the part; the surface has the size drawn
  cairo_surface_t* surface_ = nullptr;
  StripOrientation orientation_ = StripOrientation::kVertical;
  uint64_t serial_ = 0;
};

// Decodes the program's resource ("PNG", id) into `slot`, with the frame layout the catalogue
// gives for the id. A missing resource, or bytes that do not decode, leave the slot empty and
// answer false.
bool LoadSkinImage(int id, SkinImage* slot);

// The size of the program's resource ("PNG", id) as its header gives it, without decoding the
// image; nothing for a missing resource or one that is not a PNG.
std::optional<SIZE> SkinImageSize(int id);

// Whether anything drawn in the rectangle (user coordinates of `cr`) can reach the surface
// through `cr`'s clip; drawing that cannot is skipped.
bool CrossesClip(cairo_t* cr, double x, double y, double width, double height);

// Decodes PNG bytes; an empty image when they do not decode.
SkinImage DecodeSkinImage(const unsigned char* data, size_t size, StripOrientation orientation);

// A custom-drawn button: a rectangle of the window and the strip its frames come from. The
// rectangle's width and height are those of one frame; `state` picks the frame (0 normal,
// 1 hover, 2 pressed where a button has it). The image belongs to the window, not the button.
struct SkinButton {
  RECT rect;
  const SkinImage* image = nullptr;
  int state = 0;
};

// Draws the whole image scaled into `dest`.
void DrawSkinImage(cairo_t* cr, const SkinImage& image, const RECT& dest);
// Draws the part `src` of the image stretched into `dest`. Parts of `src` outside the image
// draw nothing; the stretch samples only inside `src`, so slices of one frame image do not
// bleed into each other.
void DrawSkinImagePart(cairo_t* cr, const SkinImage& image, const SkinRect& dest,
                       const SkinRect& src);
// Draws frame `button.state` of the button's strip at 1:1 into its rectangle. The frame size is
// the rectangle's, not the image's.
void DrawSpriteFrame(cairo_t* cr, const SkinButton& button);
// The source rectangle DrawSpriteFrame cuts from the strip.
SkinRect SpriteFrameSource(const SkinButton& button);
