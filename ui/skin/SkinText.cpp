#include "ui/skin/SkinText.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/skin/SkinFontFace.h"
#include "ui/skin/SkinPaint.h"
#include "ui/skin/SkinTextPango.h"

SkinFontFace* NewSkinFontFace(std::string_view family, int pixelSize, bool bold) {
  auto* face = new SkinFontFace;
  face->description = pango_font_description_new();
  const std::string name(family);
  pango_font_description_set_family(face->description, name.c_str());
  pango_font_description_set_absolute_size(face->description, pixelSize * PANGO_SCALE);
  pango_font_description_set_weight(face->description,
                                    bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(face->description, PANGO_STYLE_NORMAL);
  return face;
}

void DeleteSkinFontFace(SkinFontFace* face) {
  pango_font_description_free(face->description);
  delete face;
}

namespace {

// Family names compare as fontconfig compares them: ignoring case and blanks.
std::string FamilyKey(const char* name) {
  std::string key;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c != ' ') key += *c;
  }
  return key;
}

bool SameFamily(const std::string& a, const std::string& b) {
  return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()),
                            reinterpret_cast<const FcChar8*>(b.c_str())) == 0;
}

}  // namespace

bool IsFontFamilyInstalled(std::string_view family) {
  if (family.empty()) return false;
  const std::string name(family);
  FcConfig* config = FcConfigReference(nullptr);
  if (config == nullptr) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  // Fontconfig always finds some font. What was asked for is the family itself and the aliases
  // bound to it as strongly as the name (metric-compatible substitutes, our alias file); the
  // weakly bound generic families appended after them are a last resort, which means the family
  // itself is missing.
  std::vector<std::string> wanted;
  FcValue value;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch;
       ++i) {
    if (value.type == FcTypeString && binding != FcValueBindingWeak) {
      wanted.push_back(FamilyKey(reinterpret_cast<const char*>(value.u.s)));
    }
  }

  bool installed = false;
  FcResult result;
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    FcChar8* got = nullptr;
    for (int i = 0; !installed && FcPatternGetString(match, FC_FAMILY, i, &got) == FcResultMatch;
         ++i) {
      const std::string key = FamilyKey(reinterpret_cast<const char*>(got));
      for (const std::string& w : wanted) installed = installed || SameFamily(key, w);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return installed;
}

namespace {

// A layout of `text` (valid UTF-8) in `font`, rendered as the window set on `cr`
// (SetSkinTextRendering).
PangoLayout* CreateLayout(cairo_t* cr, const SkinFont& font, const char* text) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_get_font_options(cr, options);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  cairo_font_options_destroy(options);
  pango_layout_context_changed(layout);
  pango_layout_set_font_description(layout, PangoDescriptionOf(font));
  pango_layout_set_text(layout, text, -1);
  return layout;
}

void ShowText(cairo_t* cr, std::string_view text, const SkinFont& font, uint32_t argb,
              const SkinRectF& box) {
  if (!font || text.empty()) return;
  // Where the text can reach, without laying it out: a text in a box stays in it; otherwise no
  // glyph is wider than two ems nor a line taller, give or take an overhang.
  {
    const double em = std::max(font.pixelSize(), 1);
    const auto glyphs =
        static_cast<double>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
    const double lines = 1 + static_cast<double>(std::count(text.begin(), text.end(), '\n'));
    const double reachW = box.width > 0 ? box.width : glyphs * 2 * em;
    const double reachH = box.height > 0 ? box.height : (box.width > 0 ? 1e6 : lines * 2 * em);
    if (!CrossesClip(cr, box.x - em, box.y - em, reachW + 2 * em, reachH + 2 * em)) return;
  }
  // Texts end at their first NUL, and pango wants valid UTF-8.
  text = text.substr(0, text.find('\0'));
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));

  PangoLayout* layout = CreateLayout(cr, font, valid);
  if (box.width > 0) {
    pango_layout_set_width(layout, static_cast<int>(box.width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }

  // Nothing of it shows outside the paint's clip: laid out, but not drawn.
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout, &ink, nullptr);
  if (!CrossesClip(cr, box.x + ink.x, box.y + ink.y, ink.width, ink.height)) {
    g_object_unref(layout);
    g_free(valid);
    return;
  }

  cairo_save(cr);
  if (box.width > 0 || box.height > 0) {
    const double w = box.width > 0 ? box.width : 1e6;
    const double h = box.height > 0 ? box.height : 1e6;
    cairo_rectangle(cr, box.x, box.y, w, h);
    cairo_clip(cr);
  }
  SetSourceArgb(cr, argb);
  cairo_move_to(cr, box.x, box.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);

  g_object_unref(layout);
  g_free(valid);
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
  text = text.substr(0, text.find('\0'));
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  PangoLayout* layout = CreateLayout(cr, font, valid);
  SkinTextSize size;
  pango_layout_get_pixel_size(layout, &size.width, &size.height);
  g_object_unref(layout);
  g_free(valid);
  return size;
}
