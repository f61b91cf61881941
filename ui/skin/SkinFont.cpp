// The part of the skin's text that is the same on every system: fonts by family with the
// fallback rule, and the rendering options texts are drawn with.
#include <utility>

#include "ui/skin/SkinFontFace.h"
#include "ui/skin/SkinText.h"

SkinFont::SkinFont(std::string_view family, int pixelSize, bool bold, bool fallback)
    : face_(NewSkinFontFace(family, pixelSize, bold)),
      family_(family),
      pixelSize_(pixelSize),
      bold_(bold),
      fallback_(fallback) {}

SkinFont::~SkinFont() {
  if (face_ != nullptr) DeleteSkinFontFace(face_);
}

SkinFont::SkinFont(SkinFont&& other) noexcept {
  *this = std::move(other);
}

SkinFont& SkinFont::operator=(SkinFont&& other) noexcept {
  if (this != &other) {
    if (face_ != nullptr) DeleteSkinFontFace(face_);
    face_ = std::exchange(other.face_, nullptr);
    family_ = std::move(other.family_);
    pixelSize_ = other.pixelSize_;
    bold_ = other.bold_;
    fallback_ = other.fallback_;
  }
  return *this;
}

SkinFont CreateFamilyFont(std::string_view family, int pixelSize, bool bold) {
  if (!IsFontFamilyInstalled(family)) return SkinFont();
  return SkinFont(family, pixelSize, bold);
}

SkinFont CreateSkinFont(int baseSize) {
  if (IsFontFamilyInstalled(kSkinFontFamily)) return SkinFont(kSkinFontFamily, baseSize, false);
  if (IsFontFamilyInstalled(kSkinFallbackFamily)) {
    return SkinFont(kSkinFallbackFamily, baseSize + 1, false, true);
  }
  return SkinFont(true);
}

void SetSkinTextRendering(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  // Grey antialiasing: the panel's subpixel order is not known here, and colour fringes on a
  // wrong guess look worse than none.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}
