// Text drawn by GDI+ into 32-bit premultiplied pixels (cairo's ARGB32 layout, GDI+'s
// PixelFormat32bppPARGB): the Windows side of the skin's text. Plain C++ (no <windows.h>).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace w32 {

// A font: a family by name at a size in pixels.
struct TextStyle {
  std::string family;  // UTF-8
  int pixelSize = 0;
  bool bold = false;
  // Glyphs fitted to the pixel grid (hinted) with grey antialiasing; else antialiased only.
  bool gridFit = true;
};

// True when GDI+ finds a font family of that name (an installed family, or one the system maps
// that name to).
bool IsFontFamilyInstalled(std::string_view family);

// The logical size in pixels of `text` (UTF-8) laid out in `style`, one line, or wrapped at
// `wrapWidth` pixels when it is above 0. Lines end at '\n'.
struct TextExtent {
  int width = 0;
  int height = 0;
};
TextExtent MeasureText(const TextStyle& style, std::string_view text, int wrapWidth);

// Draws `text` in opaque white into `pixels` (`width` x `height`, `stride` bytes a row), its
// layout box starting at (x, y), laid out as MeasureText lays it out; where the pixels were
// transparent their alpha then holds the glyphs' coverage. False when GDI+ fails.
bool DrawTextCoverage(uint8_t* pixels, int width, int height, int stride, const TextStyle& style,
                      std::string_view text, float x, float y, int wrapWidth);

}  // namespace w32
