#include "ui/skin/SkinPaint.h"

void SetSourceArgb(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                        (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

void FillSkinRect(cairo_t* cr, uint32_t argb, const SkinRectF& rect) {
  if (rect.width <= 0 || rect.height <= 0) return;
  cairo_save(cr);
  SetSourceArgb(cr, argb);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawSkinLine(cairo_t* cr, uint32_t argb, int x1, int y1, int x2, int y2) {
  cairo_save(cr);
  SetSourceArgb(cr, argb);
  cairo_set_line_width(cr, 1.0);
  // Through pixel centres with square caps: exactly the pixels of both ends and between them
  // for horizontal and vertical lines.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
  cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void PaintBuffered(CWnd& wnd, const std::function<void(cairo_t*)>& draw, bool gridFittedText) {
  CPaintDC dc(&wnd);
  RECT client;
  wnd.GetClientRect(&client);
  if (client.IsEmpty() || dc.cr() == nullptr) return;

  cairo_surface_t* buffer =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, client.Width(), client.Height());
  cairo_t* cr = cairo_create(buffer);
  if (gridFittedText) SetSkinTextRendering(cr);
  draw(cr);
  cairo_destroy(cr);

  cairo_t* target = dc.cr();
  cairo_save(target);
  cairo_set_operator(target, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(target, buffer, 0, 0);
  cairo_rectangle(target, 0, 0, client.Width(), client.Height());
  cairo_fill(target);
  cairo_restore(target);
  cairo_surface_destroy(buffer);
}

LayeredPainter::~LayeredPainter() {
  if (image_ != nullptr) cairo_surface_destroy(image_);
}

void LayeredPainter::Paint(CWnd& wnd, const SkinImage& background,
                           std::span<const SkinButton> buttons) {
  RECT window;
  wnd.GetWindowRect(&window);
  const int width = window.Width();
  const int height = window.Height();
  if (width <= 0 || height <= 0) return;

  if (image_ == nullptr || cairo_image_surface_get_width(image_) != width ||
      cairo_image_surface_get_height(image_) != height) {
    if (image_ != nullptr) cairo_surface_destroy(image_);
    image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    valid_ = false;
  }
  if (background.serial() != backgroundSerial_) valid_ = false;

  cairo_t* cr = cairo_create(image_);
  // The background replaces what was there (SOURCE): outside the image, or with no image, the
  // pixels become fully transparent.
  auto paintBackground = [&] {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (background.empty()) {
      cairo_set_source_rgba(cr, 0, 0, 0, 0);
      cairo_paint(cr);
    } else {
      DrawSkinImagePart(cr, background, {0, 0, width, height},
                        {0, 0, background.Width(), background.Height()});
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  };
  if (valid_) {
    // Everything outside the button rectangles is background as drawn last time; restore the
    // background under this time's and last time's buttons, then draw the frames again.
    std::vector<RECT> damage = lastButtons_;
    for (const SkinButton& button : buttons) damage.push_back(button.rect);
    for (const RECT& r : damage) {
      if (r.IsEmpty()) continue;
      cairo_save(cr);
      cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
      cairo_clip(cr);
      paintBackground();
      cairo_restore(cr);
    }
  } else {
    paintBackground();
  }
  for (const SkinButton& button : buttons) DrawSpriteFrame(cr, button);
  cairo_destroy(cr);
  cairo_surface_flush(image_);

  lastButtons_.clear();
  for (const SkinButton& button : buttons) lastButtons_.push_back(button.rect);
  backgroundSerial_ = background.serial();
  valid_ = true;
  wnd.UpdateLayeredWindow(image_);
}
