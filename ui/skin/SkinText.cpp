#include "ui/skin/SkinText.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/skin/SkinPaint.h"

SkinFont::SkinFont(std::string_view family, int pixelSize, bool bold, bool fallback)
    : family_(family), pixelSize_(pixelSize), fallback_(fallback) {
  description_ = pango_font_description_new();
  pango_font_description_set_family(description_, family_.c_str());
  pango_font_description_set_absolute_size(description_, pixelSize * PANGO_SCALE);
  pango_font_description_set_weight(description_, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description_, PANGO_STYLE_NORMAL);
}

SkinFont::~SkinFont() {
  if (description_ != nullptr) pango_font_description_free(description_);
}

SkinFont::SkinFont(SkinFont&& other) noexcept {
  *this = std::move(other);
}

SkinFont& SkinFont::operator=(SkinFont&& other) noexcept {
  if (this != &other) {
    if (description_ != nullptr) pango_font_description_free(description_);
    description_ = std::exchange(other.description_, nullptr);
    family_ = std::move(other.family_);
    pixelSize_ = other.pixelSize_;
    fallback_ = other.fallback_;
  }
  return *this;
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

namespace {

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

  PangoLayout* layout = pango_cairo_create_layout(cr);
  // The context's rendering follows what the window set on `cr` (SetSkinTextRendering).
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_get_font_options(cr, options);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  cairo_font_options_destroy(options);
  pango_layout_context_changed(layout);

  pango_layout_set_font_description(layout, font.description());
  pango_layout_set_text(layout, valid, -1);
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
