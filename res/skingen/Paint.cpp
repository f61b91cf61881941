/*
 * Draws on a cairo context: shapes add to its path, colour and gradient calls set its source, and
 * the caller fills or strokes. Text goes through MakeLayout, which builds a Pango layout, and then
 * ShowLayout, which paints glow, outline and fill from back to front. Glows use SoftLayer, which
 * draws into a scratch image, blurs it with repeated BoxPass runs and composites the result. The
 * random numbers come from one process-wide state, so a drawing that uses them depends on the
 * calls made before it.
 */
#include "res/skingen/Paint.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace skingen {

void SetRgb(cairo_t* cr, uint32_t rgb, double alpha) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                        (rgb & 0xff) / 255.0, alpha);
}

uint32_t Mix(uint32_t a, uint32_t b, double t) {
  auto channel = [&](int shift) {
    // Each channel is blended alone: 0x00 and 0xff at t = 0.5 give 127.5, rounded to 128. The
    // clamp keeps a t outside 0 to 1 from spilling into the neighbouring channel.
    const double x = ((a >> shift) & 0xff) * (1 - t) + ((b >> shift) & 0xff) * t;
    return static_cast<uint32_t>(std::clamp(std::lround(x), 0L, 255L)) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Capped at half the shorter side so that corners cannot overlap: w = 100, h = 20, r = 16 gives
  // 10, a pill.
  r = std::min({r, w / 2, h / 2});
  // Drops the current point, or cairo would draw a line from it to the first arc.
  cairo_new_sub_path(cr);
  // The arcs run clockwise from the top right corner, as y grows downwards. Cairo joins each arc
  // to the previous one with a line, which makes the straight sides.
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

namespace {

void AddStop(cairo_pattern_t* p, double at, uint32_t rgb, double alpha) {
  cairo_pattern_add_color_stop_rgba(p, at, ((rgb >> 16) & 0xff) / 255.0,
                                    ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha);
}

}  // namespace

void VerticalGradient(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom,
                      double alpha) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  AddStop(p, 0, top, alpha);
  AddStop(p, 1, bottom, alpha);
  cairo_set_source(cr, p);
  // The context holds its own reference, so the pattern lives on as the source.
  cairo_pattern_destroy(p);
}

void VerticalGradient3(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t middle,
                       uint32_t bottom, double middleAt) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  AddStop(p, 0, top, 1);
  // The middle stop is a fraction of the span: y0 = 10, y1 = 110 and middleAt = 0.25 put it at y =
  // 35.
  AddStop(p, middleAt, middle, 1);
  AddStop(p, 1, bottom, 1);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}

// Strokes one path from wide to narrow, so each colour leaves the edges of the one below visible:
// width 3 gives 4.5 dark, 3 gold and 1 light. The path is empty on return, so fill the shape
// first. Source, line width and join stay changed.
void GoldStroke(cairo_t* cr, double width) {
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetRgb(cr, colour::kGoldDark);
  cairo_set_line_width(cr, width + 1.5);
  cairo_stroke_preserve(cr);
  SetRgb(cr, colour::kGold);
  cairo_set_line_width(cr, width);
  cairo_stroke_preserve(cr);
  SetRgb(cr, colour::kGoldLight, 0.55);
  cairo_set_line_width(cr, std::max(0.6, width / 3));
  cairo_stroke(cr);
  cairo_append_path(cr, path);
  cairo_path_destroy(path);
  cairo_new_path(cr);
}

namespace {

// The caller owns the returned layout and must release it with g_object_unref.
PangoLayout* MakeLayout(cairo_t* cr, const std::string& text, const TextStyle& style) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  cairo_font_options_destroy(options);
  // The font options changed behind the layout's back; this makes it recompute with them.
  pango_layout_context_changed(layout);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, style.family.c_str());
  // An absolute size is in device units, not points, so the screen resolution does not scale it.
  // Pango counts in 1/1024: 12 pixels become 12288.
  pango_font_description_set_absolute_size(desc, style.pixels * PANGO_SCALE);
  pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  if (style.letterSpacing != 0) {
    PangoAttrList* attrs = pango_attr_list_new();
    // The list takes ownership of the attribute, which by default covers the whole text.
    pango_attr_list_insert(
        attrs, pango_attr_letter_spacing_new(static_cast<int>(style.letterSpacing * PANGO_SCALE)));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_text(layout, text.c_str(), -1);
  return layout;
}

void ShowLayout(cairo_t* cr, PangoLayout* layout, const TextStyle& style, double x, double y) {
  if (style.glowRadius > 0) {
    cairo_surface_t* target = cairo_get_target(cr);
    // The glow layer is as large as the target, so cr must draw on an image surface; cairo reports
    // a size of 0 for other kinds.
    const int w = cairo_image_surface_get_width(target);
    const int h = cairo_image_surface_get_height(target);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    SoftLayer(cr, w, h, static_cast<int>(style.glowRadius), style.glow, style.glowAlpha,
              [&](cairo_t* g) {
                // The scratch context starts untransformed. With cr's matrix the glow lands on the
                // same pixels as the text.
                cairo_set_matrix(g, &m);
                cairo_move_to(g, x, y);
                pango_cairo_update_layout(g, layout);
                pango_cairo_layout_path(g, layout);
                // The stroke thickens the glyphs before the blur, which would otherwise thin out
                // fine lines.
                cairo_set_line_width(g, 2);
                cairo_stroke_preserve(g);
                cairo_fill(g);
              });
    // The glow pass fitted the layout to the scratch context; fit it to cr again.
    pango_cairo_update_layout(cr, layout);
  }
  cairo_save(cr);
  cairo_move_to(cr, x, y);
  pango_cairo_layout_path(cr, layout);
  if (style.outlineWidth > 0) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetRgb(cr, style.outline, style.outlineAlpha);
    // Doubled because a stroke straddles the glyph edge and the fill then covers its inner half:
    // width 2 strokes 4 and shows 2 outside.
    cairo_set_line_width(cr, style.outlineWidth * 2);
    cairo_stroke_preserve(cr);
  }
  if (style.gradient) {
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    // The gradient spans the ink, not the layout box, so the glyphs show its full range: y = 10,
    // ink.y = 4 and height 12 run it from 14 to 26.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y + ink.y, 0, y + ink.y + ink.height);
    AddStop(p, 0, style.gradientTop, style.alpha);
    AddStop(p, 1, style.colour, style.alpha);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
  } else {
    SetRgb(cr, style.colour, style.alpha);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace

void TextCentred(cairo_t* cr, const std::string& text, const TextStyle& style, double cx,
                 double cy) {
  PangoLayout* layout = MakeLayout(cr, text, style);
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout, &ink, nullptr);
  // Subtracting the ink offset centres the visible glyphs: cx = 50, ink.x = 1 and width 20 start
  // the layout at 39, so the ink covers 40 to 60.
  ShowLayout(cr, layout, style, cx - ink.x - ink.width / 2.0, cy - ink.y - ink.height / 2.0);
  g_object_unref(layout);
}

void TextAt(cairo_t* cr, const std::string& text, const TextStyle& style, double x, double y) {
  PangoLayout* layout = MakeLayout(cr, text, style);
  ShowLayout(cr, layout, style, x, y);
  g_object_unref(layout);
}

void TextBlock(cairo_t* cr, const std::string& text, const TextStyle& style, double x, double y,
               double width, double lineSpacing) {
  PangoLayout* layout = MakeLayout(cr, text, style);
  pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_spacing(layout, static_cast<int>(lineSpacing * PANGO_SCALE));
  ShowLayout(cr, layout, style, x, y);
  g_object_unref(layout);
}

namespace {

// One box-blur pass along rows (or columns, with the strides swapped) of one channel set.
void BoxPass(uint32_t* data, int length, int lines, int step, int lineStep, int radius) {
  // A copy of the unblurred line, since the results overwrite the pixels that later windows still
  // need.
  std::vector<uint32_t> line(static_cast<size_t>(length));
  const int window = 2 * radius + 1;
  for (int l = 0; l < lines; ++l) {
    uint32_t* base = data + static_cast<ptrdiff_t>(l) * lineStep;
    for (int i = 0; i < length; ++i) line[i] = base[static_cast<ptrdiff_t>(i) * step];
    for (int shift = 0; shift < 32; shift += 8) {
      int sum = 0;
      // Indices past an end repeat the edge pixel. With radius 1, the values 0, 90, 0 start with a
      // sum of 90 and come out as 30, 30, 30.
      for (int i = -radius; i <= radius; ++i) {
        sum += (line[std::clamp(i, 0, length - 1)] >> shift) & 0xff;
      }
      for (int i = 0; i < length; ++i) {
        uint32_t& out = base[static_cast<ptrdiff_t>(i) * step];
        out = (out & ~(0xffu << shift)) | (static_cast<uint32_t>(sum / window) << shift);
        // Slides the window by one pixel, so the cost per pixel does not grow with the radius.
        sum += (line[std::clamp(i + radius + 1, 0, length - 1)] >> shift) & 0xff;
        sum -= (line[std::clamp(i - radius, 0, length - 1)] >> shift) & 0xff;
      }
    }
  }
}

}  // namespace

void Blur(cairo_surface_t* surface, int radius) {
  if (radius <= 0) return;
  // Pixels are accessed directly below, so cairo must finish pending drawing first and be told of
  // the change afterwards.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  // Cairo gives the stride in bytes; BoxPass steps in 4-byte pixels.
  const int stride = cairo_image_surface_get_stride(surface) / 4;
  auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
  // Three passes add up, so each uses half the radius: 10 gives 5, a window of 11 pixels.
  const int r = std::max(1, radius / 2);
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(data, w, h, 1, stride, r);
    BoxPass(data, h, w, stride, 1, r);
  }
  cairo_surface_mark_dirty(surface);
}

void SoftLayer(cairo_t* cr, int width, int height, int radius, uint32_t rgb, double alpha,
               const std::function<void(cairo_t*)>& shape) {
  cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* l = cairo_create(layer);
  // Opaque here; `alpha` applies once to the finished layer, so overlapping parts of the shape do
  // not add up.
  SetRgb(l, rgb);
  shape(l);
  cairo_destroy(l);
  Blur(layer, radius);
  cairo_save(cr);
  // The layer is in device pixels, so cr's transform must not move or scale it again.
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, layer, 0, 0);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  cairo_surface_destroy(layer);
}

namespace {
uint32_t gRandom = 12345;
}

void SeedRandom(uint32_t seed) {
  // Xorshift never leaves zero, so seed 0 is replaced by 1.
  gRandom = seed == 0 ? 1 : seed;
}

double Random() {
  // xorshift32: the same images on every run.
  gRandom ^= gRandom << 13;
  gRandom ^= gRandom >> 17;
  gRandom ^= gRandom << 5;
  // The upper 24 bits over 2^24: the largest result is 16777215 / 16777216, just below 1.
  return (gRandom >> 8) / 16777216.0;
}

}  // namespace skingen
