// The skin's text on Windows: drawn by GDI+ (platform/win32/api/GdiText), the system's own text
// drawing, into a coverage mask that cairo then paints in the text's colour, so the target's
// transformation, clip and surface type are cairo's to honour as for every other skin part.
#include "ui/skin/SkinText.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/win32/api/GdiText.h"
#include "ui/skin/SkinFontFace.h"
#include "ui/skin/SkinPaint.h"

struct SkinFontFace {
  w32::TextStyle style;
};

SkinFontFace* NewSkinFontFace(std::string_view family, int pixelSize, bool bold) {
  auto* face = new SkinFontFace;
  face->style.family = std::string(family);
  face->style.pixelSize = pixelSize;
  face->style.bold = bold;
  return face;
}

void DeleteSkinFontFace(SkinFontFace* face) {
  delete face;
}

bool IsFontFamilyInstalled(std::string_view family) {
  return w32::IsFontFamilyInstalled(family);
}

namespace {

// The font's style as the window set rendering on `cr` (SetSkinTextRendering): grid-fitted
// unless hinting is off.
w32::TextStyle StyleOn(cairo_t* cr, const SkinFont& font) {
  w32::TextStyle style = font.face()->style;
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_get_font_options(cr, options);
  style.gridFit = cairo_font_options_get_hint_style(options) != CAIRO_HINT_STYLE_NONE;
  cairo_font_options_destroy(options);
  return style;
}

// Texts end at their first NUL.
std::string_view UpToNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

void ShowText(cairo_t* cr, std::string_view text, const SkinFont& font, uint32_t argb,
              const SkinRectF& box) {
  if (!font || text.empty()) return;
  const double em = std::max(font.pixelSize(), 1);
  // Where the text can reach, without laying it out: a text in a box stays in it; otherwise no
  // glyph is wider than two ems nor a line taller, give or take an overhang.
  {
    const auto glyphs = static_cast<double>(text.size());
    const double lines = 1 + static_cast<double>(std::count(text.begin(), text.end(), '\n'));
    const double reachW = box.width > 0 ? box.width : glyphs * 2 * em;
    const double reachH = box.height > 0 ? box.height : (box.width > 0 ? 1e6 : lines * 2 * em);
    if (!CrossesClip(cr, box.x - em, box.y - em, reachW + 2 * em, reachH + 2 * em)) return;
  }
  text = UpToNul(text);
  if (text.empty()) return;
  const w32::TextStyle style = StyleOn(cr, font);
  const int wrap = box.width > 0 ? static_cast<int>(box.width) : 0;
  const w32::TextExtent extent = w32::MeasureText(style, text, wrap);
  if (extent.width <= 0 || extent.height <= 0) return;

  // The mask covers the laid-out text and an overhang of half an em around it, cut to the
  // layout box and to the clip.
  const double pad = std::ceil(em / 2);
  double x0 = std::floor(box.x) - pad;
  double y0 = std::floor(box.y) - pad;
  double x1 = std::ceil(box.x) + extent.width + pad;
  double y1 = std::ceil(box.y) + extent.height + pad;
  if (box.width > 0) x1 = std::min(x1, std::ceil(box.x + box.width));
  if (box.height > 0) y1 = std::min(y1, std::ceil(box.y + box.height));
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  x0 = std::max(x0, std::floor(cx0));
  y0 = std::max(y0, std::floor(cy0));
  x1 = std::min(x1, std::ceil(cx1));
  y1 = std::min(y1, std::ceil(cy1));
  if (x1 <= x0 || y1 <= y0) return;

  const int width = static_cast<int>(x1 - x0);
  const int height = static_cast<int>(y1 - y0);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return;
  }
  cairo_surface_flush(mask);
  const bool drawn = w32::DrawTextCoverage(
      cairo_image_surface_get_data(mask), width, height, cairo_image_surface_get_stride(mask),
      style, text, static_cast<float>(box.x - x0), static_cast<float>(box.y - y0), wrap);
  cairo_surface_mark_dirty(mask);
  if (drawn) {
    cairo_save(cr);
    if (box.width > 0 || box.height > 0) {
      const double w = box.width > 0 ? box.width : 1e6;
      const double h = box.height > 0 ? box.height : 1e6;
      cairo_rectangle(cr, box.x, box.y, w, h);
      cairo_clip(cr);
    }
    SetSourceArgb(cr, argb);
    cairo_mask_surface(cr, mask, x0, y0);
    cairo_restore(cr);
  }
  cairo_surface_destroy(mask);
}

}  // namespace

void DrawSkinText(cairo_t* cr, std::string_view text, const SkinFont& font, uint32_t argb,
                  const SkinRectF& layout) {
  ShowText(cr, text, font, argb, layout);
}

void DrawSkinTextAt(cairo_t* cr, std::string_view text, const SkinFont& font, uint32_t argb,
                    double x, double y) {
  ShowText(cr, text, font, argb, {x, y, 0, 0});
}

SkinTextSize MeasureSkinText(cairo_t* cr, std::string_view text, const SkinFont& font) {
  if (!font) return {};
  text = UpToNul(text);
  if (text.empty()) {
    // An empty line is as tall as a line of the font, as pango measures it.
    const w32::TextExtent line = w32::MeasureText(StyleOn(cr, font), " ", 0);
    return {0, line.height};
  }
  const w32::TextExtent extent = w32::MeasureText(StyleOn(cr, font), text, 0);
  return {extent.width, extent.height};
}
