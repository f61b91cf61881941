// The two ways the custom-drawn windows reach the screen, and the plain shapes they draw.
//
// Ordinary windows and dialogs paint double-buffered: during WM_PAINT everything is drawn back to
// front into an off-screen image of the client size, which then goes onto the window in one
// copy, so a paint never shows half-drawn states.
//
// The launcher is a per-pixel-alpha window: its whole image (background, then button frames) is
// composed off-screen with the images' own alpha, fully transparent where nothing is drawn, and
// pushed to the screen as a whole on each repaint.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/Wnd.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinText.h"

// Sets a solid 0xAARRGGBB colour as the source of `cr`.
void SetSourceArgb(cairo_t* cr, uint32_t argb);
// Fills a rectangle with a colour.
void FillSkinRect(cairo_t* cr, uint32_t argb, const SkinRectF& rect);
// A line one pixel wide through the pixels from (x1, y1) to (x2, y2), both ends included.
void DrawSkinLine(cairo_t* cr, uint32_t argb, int x1, int y1, int x2, int y2);

// Handles WM_PAINT of `wnd` double-buffered: `draw` paints, in client coordinates, onto an opaque
// off-screen image (black until drawn), which is then copied onto the window in one go. Only the
// parts the paint covers (what was invalidated) are drawn and copied: `draw` runs on a context
// clipped to them, and the skin's drawing functions skip what lies outside, so the window ends
// up exactly as a full repaint would leave it. The image is kept between paints for the small
// repaints. With `gridFittedText` the image's texts are grid-fitted (SetSkinTextRendering);
// otherwise they keep cairo's default rendering.
void PaintBuffered(CWnd& wnd, const std::function<void(cairo_t*)>& draw,
                   bool gridFittedText = true);

// The per-pixel-alpha pipeline of one window. It keeps the window image between repaints (as a
// layered window keeps its bitmap) and rebuilds it on each Paint.
class LayeredPainter {
 public:
  LayeredPainter() = default;
  ~LayeredPainter();
  LayeredPainter(const LayeredPainter&) = delete;
  LayeredPainter& operator=(const LayeredPainter&) = delete;

  // Composes the window image of `wnd`'s size: `background` scaled to the whole window, then
  // the frame of each button in order, later ones on top; pixels keep the images' alpha and stay
  // transparent where nothing is drawn. Then pushes it to the window (which becomes a layered
  // window). Between repaints with the same background and size only the button rectangles
  // (this time's and last time's) are composed again; the image is the same as a full rebuild.
  void Paint(CWnd& wnd, const SkinImage& background, std::span<const SkinButton> buttons);
  // Makes the next Paint compose the whole image.
  void Invalidate() { valid_ = false; }
  // The image pushed last, or nullptr before the first Paint.
  cairo_surface_t* image() const { return image_; }

 private:
  cairo_surface_t* image_ = nullptr;
  bool valid_ = false;
  uint64_t backgroundSerial_ = 0;
  std::vector<RECT> lastButtons_;
};
