#include "ui/skin/SkinPaint.h"

#include <algorithm>
#include <unordered_map>

void SetSourceArgb(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                        (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

void FillSkinRect(cairo_t* cr, uint32_t argb, const SkinRectF& rect) {
  if (rect.width <= 0 || rect.height <= 0) return;
  if (!CrossesClip(cr, rect.x, rect.y, rect.width, rect.height)) return;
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

namespace {

// The largest off-screen image a window keeps between paints (in pixels). The frequent repaints
// (hover looks, animation frames) are small parts and reuse it; a paint of a larger part, rare
// (showing, resizing), uses an image of its own for its duration.
constexpr int64_t kKeptBufferPixels = 256 * 1024;

struct KeptBuffer {
  KeptBuffer() = default;
  KeptBuffer(const KeptBuffer&) = delete;
  KeptBuffer& operator=(const KeptBuffer&) = delete;
  // The images still kept when the program ends go back with the table.
  ~KeptBuffer() {
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
  cairo_surface_t* surface = nullptr;
};

std::unordered_map<HWND, KeptBuffer>& KeptBuffers() {
  static std::unordered_map<HWND, KeptBuffer> buffers;
  return buffers;
}

// An opaque image of at least `width` x `height` for a paint of `hwnd`, owned by the caller
// when `*kept` comes back false.
cairo_surface_t* BufferFor(HWND hwnd, int width, int height, bool* kept) {
  auto& buffers = KeptBuffers();
  // The images of windows that are gone go back.
  for (auto it = buffers.begin(); it != buffers.end();) {
    if (it->first != hwnd && !CWnd::IsWindow(it->first)) {
      it = buffers.erase(it);
    } else {
      ++it;
    }
  }
  *kept = static_cast<int64_t>(width) * height <= kKeptBufferPixels;
  if (!*kept) return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  KeptBuffer& buffer = buffers[hwnd];
  if (buffer.surface == nullptr || cairo_image_surface_get_width(buffer.surface) < width ||
      cairo_image_surface_get_height(buffer.surface) < height) {
    int w = width, h = height;
    if (buffer.surface != nullptr) {
      w = std::max(w, cairo_image_surface_get_width(buffer.surface));
      h = std::max(h, cairo_image_surface_get_height(buffer.surface));
      cairo_surface_destroy(buffer.surface);
    }
    if (static_cast<int64_t>(w) * h > kKeptBufferPixels) {
      w = width;
      h = height;
    }
    buffer.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  }
  return buffer.surface;
}

}  // namespace

void PaintBuffered(CWnd& wnd, const std::function<void(cairo_t*)>& draw, bool gridFittedText) {
  CPaintDC dc(&wnd);
  cairo_t* target = dc.cr();
  RECT client;
  wnd.GetClientRect(&client);
  if (client.IsEmpty() || target == nullptr) return;
  // Only the parts the paint is clipped to are drawn; everything else on the window is as the
  // last paint left it, which is what a full repaint would draw there again.
  RECT box = dc.PaintRect();
  box = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, client.right),
         std::min(box.bottom, client.bottom)};
  if (box.IsEmpty()) return;

  bool kept = false;
  cairo_surface_t* buffer = BufferFor(wnd.GetSafeHwnd(), box.Width(), box.Height(), &kept);
  cairo_t* cr = cairo_create(buffer);
  // The buffer holds the box; drawing keeps window coordinates and stays inside the same parts
  // of it that the paint covers.
  cairo_translate(cr, -box.left, -box.top);
  cairo_rectangle_list_t* parts = cairo_copy_clip_rectangle_list(target);
  if (parts->status == CAIRO_STATUS_SUCCESS) {
    for (int i = 0; i < parts->num_rectangles; ++i) {
      const cairo_rectangle_t& r = parts->rectangles[i];
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
  } else {
    cairo_rectangle(cr, box.left, box.top, box.Width(), box.Height());
  }
  cairo_rectangle_list_destroy(parts);
  cairo_clip(cr);
  // Black until drawn.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (gridFittedText) SetSkinTextRendering(cr);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(buffer);

  cairo_save(target);
  cairo_set_operator(target, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(target, buffer, box.left, box.top);
  cairo_rectangle(target, box.left, box.top, box.Width(), box.Height());
  cairo_fill(target);
  cairo_restore(target);
  if (!kept) cairo_surface_destroy(buffer);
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
  const bool partial = valid_;
  std::vector<RECT> damage;
  if (valid_) {
    // Everything outside the button rectangles is background as drawn last time; restore the
    // background under this time's and last time's buttons, then draw the frames again.
    damage = lastButtons_;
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
  // Only what was composed again changed on the window.
  if (partial) {
    wnd.UpdateLayeredWindow(image_, damage);
  } else {
    wnd.UpdateLayeredWindow(image_);
  }
}
