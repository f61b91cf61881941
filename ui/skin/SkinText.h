// Text of the custom-drawn windows: fonts by family name with the skin's fallback rule, and
// text drawn into a layout rectangle or at a point. Sizes are in pixels, colours 0xAARRGGBB.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>

// The family the dialogs are designed for, and the one they fall back to, one pixel larger.
inline constexpr const char* kSkinFontFamily = "微软雅黑";
inline constexpr const char* kSkinFallbackFamily = "宋体";

// A layout rectangle in floating-point pixels.
struct SkinRectF {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// What the system's text drawing keeps for a font (pango's font description on Linux, the GDI+
// family and style on Windows); only the system's SkinText.cpp knows it.
struct SkinFontFace;

// A font for drawing text: a family at a pixel size, or no font at all (its family is not
// installed), with which text draws nothing. Movable, not copyable.
class SkinFont {
 public:
  // No font; `fallback` as CreateSkinFont reports it.
  explicit SkinFont(bool fallback = false) : fallback_(fallback) {}
  SkinFont(std::string_view family, int pixelSize, bool bold, bool fallback = false);
  ~SkinFont();
  SkinFont(SkinFont&& other) noexcept;
  SkinFont& operator=(SkinFont&& other) noexcept;
  SkinFont(const SkinFont&) = delete;
  SkinFont& operator=(const SkinFont&) = delete;

  explicit operator bool() const { return face_ != nullptr; }
  const SkinFontFace* face() const { return face_; }
  bool bold() const { return bold_; }
  const std::string& family() const { return family_; }
  int pixelSize() const { return pixelSize_; }
  // True when the preferred family was missing: the font is the fallback family one pixel
  // larger, or none. Windows move some texts by it.
  bool fallback() const { return fallback_; }

 private:
  SkinFontFace* face_ = nullptr;
  std::string family_;
  int pixelSize_ = 0;
  bool bold_ = false;
  bool fallback_ = false;
};

// True when `family` is installed. On Linux: the font configuration resolves it to an installed
// font by that family name or by an alias the configuration binds to it, not merely by the
// configuration's last-resort default. On Windows: GDI+ finds a family of that name.
bool IsFontFamilyInstalled(std::string_view family);

// The skin's text font at `baseSize` pixels, regular: "微软雅黑" when installed; else "宋体" at
// baseSize + 1 with `fallback` set; else no font (still with `fallback` set).
SkinFont CreateSkinFont(int baseSize);
// A font of one named family, or no font when that family is not installed.
SkinFont CreateFamilyFont(std::string_view family, int pixelSize, bool bold = false);

// Grid-fitted text rendering (full hinting, hinted metrics) for texts drawn on `cr` later.
void SetSkinTextRendering(cairo_t* cr);

// Draws `text` (UTF-8) in the layout rectangle: from its top-left corner, wrapped at its width
// and clipped to it. A width or height of 0 sets no limit in that direction.
void DrawSkinText(cairo_t* cr, std::string_view text, const SkinFont& font, uint32_t argb,
                  const SkinRectF& layout);
// Draws `text` as one line whose layout box starts at (x, y); no wrapping, no clipping.
void DrawSkinTextAt(cairo_t* cr, std::string_view text, const SkinFont& font, uint32_t argb,
                    double x, double y);

// The logical size in pixels of `text` laid out as DrawSkinTextAt draws it; 0 x 0 without a font.
struct SkinTextSize {
  int width = 0;
  int height = 0;
};
SkinTextSize MeasureSkinText(cairo_t* cr, std::string_view text, const SkinFont& font);
