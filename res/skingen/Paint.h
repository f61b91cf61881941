// Drawing helpers of the skin generator: shapes, gradients, text and the colours of the skin.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>

namespace skingen {

// Colours as 0xRRGGBB.
namespace colour {
inline constexpr uint32_t kNight = 0x0d1222;      // deepest panel
inline constexpr uint32_t kIndigo = 0x1b2444;     // panel body
inline constexpr uint32_t kSteel = 0x2c3a5e;      // raised parts
inline constexpr uint32_t kGold = 0xc9a24a;       // trims
inline constexpr uint32_t kGoldLight = 0xf4dc93;  // trim highlights
inline constexpr uint32_t kGoldDark = 0x6e5020;   // trim shadows
inline constexpr uint32_t kCrimson = 0xa3241c;
inline constexpr uint32_t kCrimsonLight = 0xe2573c;
inline constexpr uint32_t kParchment = 0xf3ead2;
}  // namespace colour

void SetRgb(cairo_t* cr, uint32_t rgb, double alpha = 1.0);
// A colour between a and b (t from 0 to 1).
uint32_t Mix(uint32_t a, uint32_t b, double t);

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A vertical linear gradient from `top` at y0 to `bottom` at y1, set as the source.
void VerticalGradient(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom,
                      double alpha = 1.0);
// The same with a middle stop.
void VerticalGradient3(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t middle,
                       uint32_t bottom, double middleAt = 0.5);
// A gold bevel: strokes the current path with a dark outer and a light inner line.
void GoldStroke(cairo_t* cr, double width);

struct TextStyle {
  std::string family = "WenQuanYi Micro Hei";
  double pixels = 12;
  bool bold = false;
  uint32_t colour = 0xffffff;
  double alpha = 1.0;
  // An outline drawn under the text, or none when its width is 0.
  double outlineWidth = 0;
  uint32_t outline = 0x000000;
  double outlineAlpha = 0.6;
  // A soft glow behind the text, or none when its radius is 0.
  double glowRadius = 0;
  uint32_t glow = 0xffffff;
  double glowAlpha = 0.5;
  double letterSpacing = 0;
  // A vertical gradient through the glyphs (top colour; `colour` is the bottom one), when set.
  bool gradient = false;
  uint32_t gradientTop = 0xffffff;
};

// Draws one line of text centred (by its ink) on (cx, cy).
void TextCentred(cairo_t* cr, const std::string& text, const TextStyle& style, double cx,
                 double cy);
// Draws one line of text with its layout box's top-left corner at (x, y).
void TextAt(cairo_t* cr, const std::string& text, const TextStyle& style, double x, double y);
// Draws text wrapped to `width`, with extra line spacing in pixels.
void TextBlock(cairo_t* cr, const std::string& text, const TextStyle& style, double x, double y,
               double width, double lineSpacing);

// Blurs an ARGB32 surface in place (three box passes, about a Gaussian of `radius`).
void Blur(cairo_surface_t* surface, int radius);
// Paints `shape` into a scratch layer, blurs it and composites it at `alpha` in colour `rgb`:
// soft shadows and glows.
void SoftLayer(cairo_t* cr, int width, int height, int radius, uint32_t rgb, double alpha,
               const std::function<void(cairo_t*)>& shape);

// A deterministic pseudo-random number in [0, 1).
double Random();
void SeedRandom(uint32_t seed);

}  // namespace skingen
