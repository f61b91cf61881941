// Skin images from resources, sprite frames, image parts and the two painting pipelines, on the
// headless backend. The images are made here, one solid colour per frame, so every drawn pixel
// tells which frame (or which part) it came from.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/Resources.h"
#include "tests/unit/AppTestSupport.h"
#include "ui/skin/SkinPaint.h"

namespace {

// Premultiplied ARGB as cairo stores it.
uint32_t Pixel(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  uint32_t p;
  std::memcpy(&p, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x,
              4);
  return p;
}

constexpr uint32_t kFrameColours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};

// A PNG strip of `frames` frames of fw × fh, frame i filled with kFrameColours[i].
std::vector<unsigned char> StripPng(int fw, int fh, int frames, StripOrientation o) {
  const bool vertical = o == StripOrientation::kVertical;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, vertical ? fw : fw * frames,
                                                  vertical ? fh * frames : fh);
  cairo_t* cr = cairo_create(s);
  for (int i = 0; i < frames; ++i) {
    SetSourceArgb(cr, kFrameColours[i]);
    cairo_rectangle(cr, vertical ? 0 : i * fw, vertical ? i * fh : 0, fw, fh);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  std::vector<unsigned char> png;
  cairo_surface_write_to_png_stream(
      s,
      [](void* out, const unsigned char* data, unsigned int n) {
        auto* v = static_cast<std::vector<unsigned char>*>(out);
        v->insert(v->end(), data, data + n);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(s);
  return png;
}

class SkinDrawTest : public AppTest {
 protected:
  // The program's own images are linked into the tests too: each one a test replaces or removes
  // comes back afterwards.
  void TearDown() override {
    for (const auto& [id, bytes] : pngs_) platform::UnregisterResource("PNG", id);
    for (const auto& [id, bytes] : saved_) {
      if (!bytes.empty()) platform::RegisterResource("PNG", id, bytes);
    }
    AppTest::TearDown();
  }
  // Registers a test image as resource ("PNG", id); the bytes live as long as the test.
  void Register(int id, std::vector<unsigned char> bytes) {
    saved_.try_emplace(id, platform::FindResource("PNG", id));
    pngs_[id] = std::move(bytes);
    platform::RegisterResource("PNG", id, {pngs_[id].data(), pngs_[id].size()});
  }
  SkinImage Load(int id) {
    SkinImage image;
    LoadSkinImage(id, &image);
    return image;
  }

  // A transparent canvas with a cairo context on it.
  struct Canvas {
    Canvas(int w, int h)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)),
          cr(cairo_create(surface)) {}
    ~Canvas() {
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
    uint32_t At(int x, int y) const { return Pixel(surface, x, y); }
    cairo_surface_t* surface;
    cairo_t* cr;
  };

 private:
  std::map<int, std::vector<unsigned char>> pngs_;
  std::map<int, platform::ResourceBytes> saved_;

 protected:
  // Removes the program's image `id` for this test.
  void Remove(int id) {
    saved_.try_emplace(id, platform::FindResource("PNG", id));
    platform::UnregisterResource("PNG", id);
  }
};

TEST_F(SkinDrawTest, LoadsImagesWithTheCatalogueLayoutAndLeavesMissingOnesEmpty) {
  Register(skin::kOptionMark, StripPng(12, 12, 2, StripOrientation::kHorizontal));
  SkinImage mark;
  ASSERT_TRUE(LoadSkinImage(skin::kOptionMark, &mark));
  EXPECT_EQ(mark.Width(), 24);
  EXPECT_EQ(mark.Height(), 12);
  EXPECT_EQ(mark.orientation(), StripOrientation::kHorizontal);

  SkinImage missing;
  Remove(skin::kLauncherClose);
  EXPECT_FALSE(LoadSkinImage(skin::kLauncherClose, &missing));
  EXPECT_TRUE(missing.empty());
  EXPECT_EQ(missing.Width(), 0);

  // Bytes that are not a PNG leave the slot empty too, and a reload over a full slot empties it.
  Register(skin::kGameLogo, {'n', 'o', 't', ' ', 'p', 'n', 'g'});
  EXPECT_FALSE(LoadSkinImage(skin::kGameLogo, &mark));
  EXPECT_TRUE(mark.empty());
}

TEST_F(SkinDrawTest, SpriteFrameIsCutAtTheButtonRectangleSize) {
  const struct {
    int id;
    int fw, fh, frames;
    StripOrientation orientation;
    RECT rect;
    int state;
  } cases[] = {
      // Launcher close: vertical, state 0 and 1; the third frame only when asked for.
      {skin::kLauncherClose, 38, 33, 3, StripOrientation::kVertical, {972, 103, 1010, 136}, 0},
      {skin::kLauncherClose, 38, 33, 3, StripOrientation::kVertical, {972, 103, 1010, 136}, 1},
      {skin::kLauncherClose, 38, 33, 3, StripOrientation::kVertical, {972, 103, 1010, 136}, 2},
      // Game window close: horizontal, normal, hover and pressed.
      {skin::kGameClose, 25, 25, 3, StripOrientation::kHorizontal, {0, 0, 25, 25}, 0},
      {skin::kGameClose, 25, 25, 3, StripOrientation::kHorizontal, {5, 7, 30, 32}, 2},
      // The option mark's "on" frame is its right-hand half.
      {skin::kOptionMark, 12, 12, 2, StripOrientation::kHorizontal, {42, 67, 54, 79}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "image " << c.id << " state " << c.state);
    Register(c.id, StripPng(c.fw, c.fh, c.frames, c.orientation));
    SkinImage image = Load(c.id);
    ASSERT_FALSE(image.empty());
    Canvas canvas(1100, 200);
    DrawSpriteFrame(canvas.cr, {c.rect, &image, c.state});
    const RECT& r = c.rect;
    EXPECT_EQ(canvas.At(r.left, r.top), kFrameColours[c.state]);
    EXPECT_EQ(canvas.At(r.right - 1, r.bottom - 1), kFrameColours[c.state]);
    // Nothing outside the rectangle.
    EXPECT_EQ(canvas.At(r.right, r.top), 0u);
    EXPECT_EQ(canvas.At(r.left, r.bottom), 0u);
    if (r.left > 0) {
      EXPECT_EQ(canvas.At(r.left - 1, r.top), 0u);
    }
  }
}

TEST_F(SkinDrawTest, FrameSizeComesFromTheRectangleNotTheImage) {
  // The OK image has frames of 60 × 21; a 70 × 24 button cuts 24-pixel frames out of it, so
  // state 1 starts 3 rows into the image's second frame and runs past its end.
  Register(skin::kOkButton, StripPng(60, 21, 2, StripOrientation::kVertical));
  SkinImage ok = Load(skin::kOkButton);
  const SkinButton button{{140, 165, 210, 189}, &ok, 1};
  EXPECT_EQ(SpriteFrameSource(button), (SkinRect{0, 24, 70, 24}));
  Canvas canvas(300, 200);
  DrawSpriteFrame(canvas.cr, button);
  EXPECT_EQ(canvas.At(140, 165), kFrameColours[1]);
  EXPECT_EQ(canvas.At(199, 182), kFrameColours[1]);  // last row of the image
  EXPECT_EQ(canvas.At(199, 183), 0u);                // below the image: nothing
  EXPECT_EQ(canvas.At(200, 165), 0u);                // right of the image: nothing
}

TEST_F(SkinDrawTest, ImagePartsStretchWithoutBleedingAndClipToTheImage) {
  // Two frames side by side; each half stretched on its own must stay one colour to its edges.
  Register(skin::kOptionMark, StripPng(12, 12, 2, StripOrientation::kHorizontal));
  SkinImage image = Load(skin::kOptionMark);
  Canvas canvas(200, 100);
  DrawSkinImagePart(canvas.cr, image, {0, 0, 90, 40}, {0, 0, 12, 12});
  DrawSkinImagePart(canvas.cr, image, {100, 0, 90, 40}, {12, 0, 12, 12});
  for (int x : {0, 45, 89}) EXPECT_EQ(canvas.At(x, 20), kFrameColours[0]) << x;
  for (int x : {100, 145, 189}) EXPECT_EQ(canvas.At(x, 20), kFrameColours[1]) << x;
  EXPECT_EQ(canvas.At(95, 20), 0u);

  // A source running past the image draws only its part on the image: here the left half of
  // the destination.
  Canvas partial(100, 100);
  DrawSkinImagePart(partial.cr, image, {0, 50, 40, 20}, {18, 0, 12, 6});
  EXPECT_EQ(partial.At(5, 60), kFrameColours[1]);
  EXPECT_EQ(partial.At(19, 60), kFrameColours[1]);
  EXPECT_EQ(partial.At(21, 60), 0u);

  // The whole image scaled into a rectangle.
  Canvas whole(100, 100);
  DrawSkinImage(whole.cr, image, {10, 10, 58, 22});
  EXPECT_EQ(whole.At(10, 10), kFrameColours[0]);
  EXPECT_EQ(whole.At(57, 21), kFrameColours[1]);
  EXPECT_EQ(whole.At(58, 21), 0u);
}

// An image of `format` whose every pixel differs from its neighbours (valid premultiplied
// values), so that any change in how a stretch samples it shows.
cairo_surface_t* NoiseImage(int w, int h, cairo_format_t format) {
  cairo_surface_t* s = cairo_image_surface_create(format, w, h);
  unsigned char* data = cairo_image_surface_get_data(s);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(s));
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const uint32_t a = format == CAIRO_FORMAT_ARGB32 ? (seed >> 24) : 0xFF;
      auto channel = [&](int shift) { return ((seed >> shift) & 0xFF) * a / 0xFF; };
      row[x] = (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

TEST_F(SkinDrawTest, StretchedPartsRepaintedPieceByPieceMatchOneStretch) {
  // The game window's caption band and body: parts of an 800 x 500 background stretched across
  // windows of several widths. A piece repainted through a clipped, moved context (as a buffered
  // paint of a damaged box draws) has exactly the pixels of one stretch of the whole part.
  for (cairo_format_t format : {CAIRO_FORMAT_RGB24, CAIRO_FORMAT_ARGB32}) {
    SkinImage image(NoiseImage(800, 500, format), StripOrientation::kVertical);
    for (int width : {1300, 1916, 1920, 2560}) {
      for (const auto& [dest, src] :
           {std::pair<SkinRect, SkinRect>{{0, 0, width, 30}, {0, 0, 800, 30}},
            {{0, 30, width, 40}, {0, 30, 800, 470}},
            {{3, 5, width - 7, 25}, {10, 2, 700, 20}}}) {
        // One stretch of the whole part, as the engine draws it.
        Canvas whole(width, 80);
        cairo_surface_t* part = cairo_image_surface_create(format, src.width, src.height);
        cairo_t* pc = cairo_create(part);
        cairo_set_source_surface(pc, image.surface(), -src.x, -src.y);
        cairo_paint(pc);
        cairo_destroy(pc);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, static_cast<double>(src.width) / dest.width,
                                static_cast<double>(src.height) / dest.height);
        cairo_matrix_translate(&m, -dest.x, -dest.y);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_set_source(whole.cr, pattern);
        cairo_rectangle(whole.cr, dest.x, dest.y, dest.width, dest.height);
        cairo_fill(whole.cr);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(part);

        // The pieces: a trial banner's box, a button's, the left end, the right end.
        for (const RECT& box :
             {RECT{width - 532, 9, width - 396, 31}, RECT{width - 95, 4, width - 40, 28},
              RECT{0, 0, 60, 30}, RECT{width - 20, 20, width, 80}}) {
          Canvas piece(box.Width(), box.Height());
          cairo_translate(piece.cr, -box.left, -box.top);
          cairo_rectangle(piece.cr, box.left, box.top, box.Width(), box.Height());
          cairo_clip(piece.cr);
          DrawSkinImagePart(piece.cr, image, dest, src);
          int differing = 0;
          for (int y = 0; y < box.Height(); ++y) {
            for (int x = 0; x < box.Width(); ++x) {
              if (piece.At(x, y) != whole.At(box.left + x, box.top + y)) ++differing;
            }
          }
          EXPECT_EQ(differing, 0) << "format " << format << ", width " << width << ", dest y "
                                  << dest.y << ", box at " << box.left << "," << box.top;
        }
      }
    }
  }
}

TEST_F(SkinDrawTest, EmptySlotsDrawNothingAndLaterDrawingStillWorks) {
  SkinImage empty;
  Canvas canvas(100, 100);
  DrawSkinImage(canvas.cr, empty, {0, 0, 100, 100});
  DrawSkinImagePart(canvas.cr, empty, {0, 0, 50, 50}, {0, 0, 10, 10});
  DrawSpriteFrame(canvas.cr, {{0, 0, 20, 20}, &empty, 1});
  DrawSpriteFrame(canvas.cr, {{0, 0, 20, 20}, nullptr, 0});
  EXPECT_EQ(canvas.At(5, 5), 0u);
  EXPECT_EQ(cairo_status(canvas.cr), CAIRO_STATUS_SUCCESS);
  FillSkinRect(canvas.cr, 0xFF3A3F36, {0, 0, 10, 10});
  EXPECT_EQ(canvas.At(5, 5), 0xFF3A3F36u);
}

TEST_F(SkinDrawTest, LinesCoverTheirPixelsFromEndToEnd) {
  Canvas canvas(340, 200);
  DrawSkinLine(canvas.cr, 0xFFE0E7EA, 10, 108, 330, 108);
  EXPECT_EQ(canvas.At(10, 108), 0xFFE0E7EAu);
  EXPECT_EQ(canvas.At(330, 108), 0xFFE0E7EAu);
  EXPECT_EQ(canvas.At(9, 108), 0u);
  EXPECT_EQ(canvas.At(331, 108), 0u);
  EXPECT_EQ(canvas.At(100, 107), 0u);
  EXPECT_EQ(canvas.At(100, 109), 0u);
}

// A window painted the way the dialogs paint: double-buffered, back to front.
class BufferedWnd : public CWnd {
 public:
  std::function<void(cairo_t*)> draw;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) {
      PaintBuffered(*this, draw);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(SkinDrawTest, DoubleBufferedPaintCoversTheClientAreaInOneCopy) {
  Register(skin::kCancelButton, StripPng(70, 24, 2, StripOrientation::kVertical));
  SkinImage cancel = Load(skin::kCancelButton);
  BufferedWnd wnd;
  int paints = 0;
  wnd.draw = [&](cairo_t* cr) {
    ++paints;
    FillSkinRect(cr, 0xFFFAFAFA, {2, 33, 337, 165});
    DrawSpriteFrame(cr, {{220, 165, 290, 189}, &cancel, 1});
  };
  ASSERT_TRUE(wnd.CreateEx(0, "settings", WS_POPUP, {100, 100, 440, 300}, nullptr));
  // Paint something on the window first: the buffered paint must replace all of it.
  cairo_t* stale = cairo_create(backend.Window(wnd.GetSafeHwnd())->surface);
  cairo_set_source_rgb(stale, 1, 0, 1);
  cairo_paint(stale);
  cairo_destroy(stale);
  wnd.ShowWindow(SW_SHOW);
  backend.RunPending();

  ASSERT_EQ(paints, 1);
  cairo_surface_t* s = backend.Window(wnd.GetSafeHwnd())->surface;
  EXPECT_EQ(Pixel(s, 100, 100), 0xFFFAFAFAu);
  EXPECT_EQ(Pixel(s, 230, 170), kFrameColours[1]);
  // Undrawn parts of the buffer are opaque black, not what was on the window before.
  EXPECT_EQ(Pixel(s, 0, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(s, 339, 199), 0xFF000000u);
}

TEST_F(SkinDrawTest, InvalidatedPartsAloneAreRepainted) {
  BufferedWnd wnd;
  uint32_t colour = 0xFF102030;
  int paints = 0;
  wnd.draw = [&](cairo_t* cr) {
    ++paints;
    FillSkinRect(cr, colour, {0, 0, 340, 200});
  };
  ASSERT_TRUE(wnd.CreateEx(0, "dialog", WS_POPUP, {100, 100, 440, 300}, nullptr));
  wnd.ShowWindow(SW_SHOW);
  backend.RunPending();
  ASSERT_EQ(paints, 1);
  cairo_surface_t* s = backend.Window(wnd.GetSafeHwnd())->surface;

  // What a part's change repaints: that part, and nothing else.
  colour = 0xFFA0B0C0;
  wnd.InvalidateRect({10, 20, 30, 40});
  wnd.InvalidateRect({300, 150, 400, 400});  // reaches past the window: cut at its edge
  backend.RunPending();
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(Pixel(s, 10, 20), 0xFFA0B0C0u);
  EXPECT_EQ(Pixel(s, 29, 39), 0xFFA0B0C0u);
  EXPECT_EQ(Pixel(s, 339, 199), 0xFFA0B0C0u);
  EXPECT_EQ(Pixel(s, 30, 40), 0xFF102030u);
  EXPECT_EQ(Pixel(s, 9, 20), 0xFF102030u);
  EXPECT_EQ(Pixel(s, 100, 100), 0xFF102030u);

  // Empty rectangles and ones outside the window ask for no paint at all.
  wnd.InvalidateRect({50, 50, 50, 80});
  wnd.InvalidateRect({400, 0, 500, 50});
  backend.RunPending();
  EXPECT_EQ(paints, 2);

  wnd.Invalidate();
  backend.RunPending();
  EXPECT_EQ(paints, 3);
  EXPECT_EQ(Pixel(s, 100, 100), 0xFFA0B0C0u);
}

// The launcher's images: a background with transparent margins and an opaque centre, and two
// buttons that overlap as close and minimise do.
class LayeredTest : public SkinDrawTest {
 protected:
  void SetUp() override {
    SkinDrawTest::SetUp();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 120);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, 0, 0, 0.5, 0.5);  // half-transparent ring
    cairo_rectangle(cr, 10, 10, 180, 100);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);  // opaque black centre
    cairo_rectangle(cr, 40, 30, 120, 60);
    cairo_fill(cr);
    cairo_destroy(cr);
    background = SkinImage(s, StripOrientation::kVertical);
    Register(skin::kLauncherMinimize, StripPng(38, 33, 3, StripOrientation::kVertical));
    Register(skin::kLauncherClose, StripPng(38, 33, 3, StripOrientation::kVertical));
    minimize = Load(skin::kLauncherMinimize);
    close = Load(skin::kLauncherClose);
    ASSERT_TRUE(wnd.CreateEx(0, "launcher", WS_POPUP, {50, 50, 250, 170}, nullptr));
  }
  void TearDown() override {
    wnd.DestroyWindow();
    SkinDrawTest::TearDown();
  }
  std::vector<SkinButton> Buttons(int minState, int closeState) {
    return {{{120, 15, 158, 48}, &minimize, minState}, {{151, 15, 189, 48}, &close, closeState}};
  }
  std::vector<unsigned char> Bytes(cairo_surface_t* s) {
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    return {d, d + cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s)};
  }

  SkinImage background, minimize, close;
  CWnd wnd;
};

TEST_F(LayeredTest, ComposesBackgroundAndFramesWithTheirAlphaAndPushesTheWholeImage) {
  LayeredPainter painter;
  painter.Paint(wnd, background, Buttons(0, 1));
  const platform::headless::WindowRecord* rec = backend.Window(wnd.GetSafeHwnd());
  EXPECT_EQ(rec->layeredPushes, 1);
  EXPECT_NE(wnd.GetExStyle() & WS_EX_LAYERED, 0u);
  cairo_surface_t* s = rec->surface;
  EXPECT_EQ(Pixel(s, 0, 0), 0u);  // margin: fully transparent
  EXPECT_EQ(Pixel(s, 199, 119), 0u);
  EXPECT_EQ(Pixel(s, 20, 60), 0x80000040u);   // half-transparent, premultiplied
  EXPECT_EQ(Pixel(s, 100, 60), 0xFF000000u);  // opaque black centre
  EXPECT_EQ(Pixel(s, 125, 20), kFrameColours[0]);
  // Close is drawn after minimise and wins where they overlap.
  EXPECT_EQ(Pixel(s, 155, 20), kFrameColours[1]);
}

TEST_F(LayeredTest, HoverRepaintsGiveTheSameImageAsAFullRebuild) {
  LayeredPainter painter;
  const int states[][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 0}, {0, 0}};
  for (const auto& st : states) {
    painter.Paint(wnd, background, Buttons(st[0], st[1]));
    LayeredPainter fresh;
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, "other", WS_POPUP, {0, 0, 200, 120}, nullptr));
    fresh.Paint(other, background, Buttons(st[0], st[1]));
    EXPECT_EQ(Bytes(painter.image()), Bytes(fresh.image())) << st[0] << "," << st[1];
    other.DestroyWindow();
  }
  // Buttons that move away leave background behind, not their old frames.
  painter.Paint(wnd, background, {});
  LayeredPainter fresh;
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, "other", WS_POPUP, {0, 0, 200, 120}, nullptr));
  fresh.Paint(other, background, {});
  EXPECT_EQ(Bytes(painter.image()), Bytes(fresh.image()));
  other.DestroyWindow();
}

TEST_F(LayeredTest, MissingImagesLeaveTransparencyAndTheRestIsDrawn) {
  Remove(skin::kLauncherClose);
  ASSERT_FALSE(LoadSkinImage(skin::kLauncherClose, &close));
  LayeredPainter painter;
  painter.Paint(wnd, background, Buttons(1, 1));
  cairo_surface_t* s = backend.Window(wnd.GetSafeHwnd())->surface;
  EXPECT_EQ(Pixel(s, 125, 20), kFrameColours[1]);  // minimise still drawn
  EXPECT_EQ(Pixel(s, 170, 20), 0x80000040u);       // background where close would be

  SkinImage none;
  painter.Paint(wnd, none, Buttons(0, 0));
  EXPECT_EQ(Pixel(s, 100, 60), 0u);
  EXPECT_EQ(Pixel(s, 125, 20), kFrameColours[0]);
}

}  // namespace
