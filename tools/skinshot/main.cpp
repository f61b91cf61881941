// Draws a fixed set of skin parts (whole images scaled, frames cut from one image and stretched,
// button frames, fills and lines, a line of text in each skin family, wrapped and clipped text)
// into a PNG, so the pictures of two builds can be compared pixel by pixel; and compares two such
// pictures.
//
//   skinshot <skin folder> <out.png>
//       draws the sample; also writes <out.png>.text, the rectangles (x y width height, one a
//       line) where text is drawn, which the comparison holds to a tolerance of its own.
//   skinshot --compare <a.png> <b.png> [<diff.png>]
//       compares two samples (with the text rectangles of both): every pixel outside text
//       within 1 per channel; inside regular text, at most 1 in 25 pixels more than 96 apart in
//       a channel and the mean difference per channel at most 8, each line at the one-pixel shift
//       that fits it best; bold and wrapped text are reported (see Compare). Prints the figures;
//       exit status 0 when both hold, 1 when not, 2 on a usage or file error. The diff picture
//       shows the differences (red, brighter for larger) over a faded copy of <a.png>.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ui/skin/SkinCatalogue.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinPaint.h"
#include "ui/skin/SkinText.h"

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 380;

// A rectangle; for text, the kind of text in it: "line" (one line, held to the text
// tolerance), "bold" or "wrapped" (reported only, see Compare).
struct Box {
  int x, y, width, height;
  std::string kind = "line";
  bool held() const { return kind == "line"; }
};

SkinImage Load(const std::string& folder, int id) {
  const auto info = skin::FindSkinImageInfo(id);
  const std::string path = folder + "/" + std::to_string(id) + ".png";
  return SkinImage(cairo_image_surface_create_from_png(path.c_str()),
                   info ? info->orientation : StripOrientation::kVertical);
}

int Draw(const std::string& folder, const std::string& out) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  SetSkinTextRendering(cr);
  FillSkinRect(cr, 0xFFF4F1EA, {0, 0, kWidth, kHeight});

  const SkinImage bossKey = Load(folder, skin::kBossKeyBackground);
  const SkinImage frame = Load(folder, skin::kSettingsFrame);
  const SkinImage ok = Load(folder, skin::kOkButton);
  const SkinImage close = Load(folder, skin::kBossKeyClose);
  const SkinImage mark = Load(folder, skin::kOptionMark);
  const SkinImage cancel = Load(folder, skin::kCancelButton);
  const SkinImage busy = Load(folder, skin::kGameBusy);
  const SkinImage logo = Load(folder, skin::kGameLogo);
  for (const SkinImage* image : {&bossKey, &frame, &ok, &close, &mark, &cancel, &busy, &logo}) {
    if (!*image) {
      std::fprintf(stderr, "skinshot: a skin image of %s did not load\n", folder.c_str());
      return 2;
    }
  }

  // A whole image scaled down, and a small one scaled up.
  DrawSkinImage(cr, bossKey, {10, 10, 290, 140});
  DrawSkinImage(cr, logo, {300, 160, 372, 218});
  // A frame cut from one image into caption, sides and bottom, stretched to another size, as the
  // settings dialog draws its own.
  const int fx = 310, fy = 10, w = 220, h = 140;
  DrawSkinImagePart(cr, frame, {fx, fy, w - 190, 33}, {0, 0, 150, 33});
  DrawSkinImagePart(cr, frame, {fx + w - 190, fy, 190, 33}, {150, 0, 190, 33});
  DrawSkinImagePart(cr, frame, {fx, fy + 33, 2, h - 35}, {0, 33, 2, 10});
  DrawSkinImagePart(cr, frame, {fx + w - 2, fy + 33, 2, h - 35}, {338, 33, 2, 10});
  DrawSkinImagePart(cr, frame, {fx, fy + h - 2, w, 2}, {2, 186, 1, 2});
  FillSkinRect(cr, 0xFFFBFBFB, {fx + 2.0, fy + 33.0, w - 4.0, h - 35.0});
  // Button frames: every state of each strip.
  for (int state = 0; state < 2; ++state) {
    DrawSpriteFrame(cr, SkinButton{{10 + 70 * state, 160, 70 + 70 * state, 181}, &ok, state});
    DrawSpriteFrame(cr, SkinButton{{150 + 75 * state, 160, 220 + 75 * state, 184}, &cancel, state});
    DrawSpriteFrame(cr, SkinButton{{10 + 20 * state, 190, 22 + 20 * state, 202}, &mark, state});
  }
  for (int state = 0; state < 3; ++state) {
    DrawSpriteFrame(cr, SkinButton{{60 + 20 * state, 190, 71 + 20 * state, 201}, &close, state});
  }
  for (int state = 0; state < 8; state += 3) {
    DrawSpriteFrame(cr, SkinButton{{130 + 20 * state, 190, 146 + 20 * state, 206}, &busy, state});
  }
  DrawSkinLine(cr, 0xFF8A8A8A, 10, 212, 290, 212);
  DrawSkinLine(cr, 0xC0305070, 295, 160, 295, 370);
  FillSkinRect(cr, 0x80306090, {390, 160, 140, 50});

  // Text: a line in each family, bold, wrapped in a box, and translated and clipped as a child
  // window's paint is.
  std::vector<Box> texts;
  auto line = [&](const SkinFont& font, const char* text, uint32_t argb, int x, int y) {
    if (!font) {
      std::fprintf(stderr, "skinshot: no font for \"%s\"\n", text);
      return false;
    }
    DrawSkinTextAt(cr, text, font, argb, x, y);
    const SkinTextSize size = MeasureSkinText(cr, text, font);
    texts.push_back({x - 4, y - 4, size.width + 8, size.height + 8, font.bold() ? "bold" : "line"});
    return true;
  };
  const SkinFont yahei = CreateFamilyFont(kSkinFontFamily, 12);
  const SkinFont song = CreateFamilyFont(kSkinFallbackFamily, 13);
  const SkinFont bold = CreateFamilyFont(kSkinFontFamily, 14, true);
  bool fonts = line(yahei, "微软雅黑 12: 开机自动启动客户端 Skin 123", 0xFF3A3F36, 10, 222);
  fonts = line(song, "宋体 13: 最小化到托盘 Settings 456", 0xFF000000, 10, 246) && fonts;
  fonts = line(bold, "粗体 14: 提示 Bold", 0xFF1060A0, 10, 272) && fonts;
  fonts = line(yahei, "标题文字", 0xFFFFFFFF, fx + 30, fy + 8) && fonts;
  if (yahei) {
    DrawSkinText(cr, "点击关闭按钮：直接退出或者最小化到托盘，开机自动启动客户端", yahei,
                 0xFF3A3F36, {fx + 10.0, fy + 44.0, 150, 60});
    texts.push_back({fx + 6, fy + 40, 158, 68, "wrapped"});
    cairo_save(cr);
    cairo_translate(cr, 10, 300);
    cairo_rectangle(cr, 0, 0, 160, 14);
    cairo_clip(cr);
    DrawSkinTextAt(cr, "裁剪的文字 Clipped text runs on", yahei, 0xFF802020, 2, 2);
    cairo_restore(cr);
    texts.push_back({6, 296, 168, 22, "line"});
  }

  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png(surface, out.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "skinshot: cannot write %s\n", out.c_str());
    return 2;
  }
  std::ofstream regions(out + ".text");
  for (const Box& b : texts) {
    regions << b.x << ' ' << b.y << ' ' << b.width << ' ' << b.height << ' ' << b.kind << '\n';
  }
  return fonts && regions ? 0 : 2;
}

std::vector<Box> ReadRegions(const std::string& path) {
  std::vector<Box> boxes;
  std::ifstream in(path);
  Box b{};
  while (in >> b.x >> b.y >> b.width >> b.height >> b.kind) boxes.push_back(b);
  return boxes;
}

uint32_t Pixel(cairo_surface_t* s, int x, int y) {
  uint32_t p;
  std::memcpy(&p, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x,
              4);
  return p;
}

// The largest difference of two pixels' channels, and the mean over the four.
std::pair<int, double> Difference(uint32_t pa, uint32_t pb) {
  int most = 0;
  int sum = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int d =
        std::abs(static_cast<int>((pa >> shift) & 0xFF) - static_cast<int>((pb >> shift) & 0xFF));
    most = std::max(most, d);
    sum += d;
  }
  return {most, sum / 4.0};
}

// Differences over a set of pixels.
struct Figures {
  long long pixels = 0;
  long long differing = 0;  // more than 1 apart in a channel
  long long far = 0;        // more than 96 apart in a channel
  int largest = 0;
  double sum = 0;  // of the mean difference over the four channels
  void Add(int most, double mean) {
    ++pixels;
    differing += most > 1;
    far += most > 96;
    largest = std::max(largest, most);
    sum += mean;
  }
  double Mean() const { return pixels > 0 ? sum / static_cast<double>(pixels) : 0; }
  // The tolerance for text: at most 1 pixel in 25 more than 96 apart, and a mean difference per
  // channel of at most 8.
  bool TextMatches() const { return far * 25 <= pixels && Mean() <= 8; }
  void Print(const char* what) const {
    std::printf("%s: %lld pixels, %lld differ, %lld more than 96 apart, largest %d, mean %.2f\n",
                what, pixels, differing, far, largest, Mean());
  }
};

// The differences of the pixels of rectangle `r` between a and b, b read `dx`, `dy` pixels away.
Figures CompareShifted(cairo_surface_t* sa, cairo_surface_t* sb, const Box& r, int dx, int dy) {
  const int w = cairo_image_surface_get_width(sa);
  const int h = cairo_image_surface_get_height(sa);
  Figures f;
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, h); ++y) {
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, w); ++x) {
      const int bx = std::clamp(x + dx, 0, w - 1);
      const int by = std::clamp(y + dy, 0, h - 1);
      const uint32_t pa = Pixel(sa, x, y);
      const uint32_t pb = Pixel(sb, bx, by);
      const auto [most, mean] = Difference(pa, pb);
      f.Add(most, mean);
    }
  }
  return f;
}

int Compare(const std::string& a, const std::string& b, const std::string& diff) {
  cairo_surface_t* sa = cairo_image_surface_create_from_png(a.c_str());
  cairo_surface_t* sb = cairo_image_surface_create_from_png(b.c_str());
  if (cairo_surface_status(sa) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(sb) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "skinshot: cannot read %s or %s\n", a.c_str(), b.c_str());
    return 2;
  }
  const int w = cairo_image_surface_get_width(sa);
  const int h = cairo_image_surface_get_height(sa);
  if (w != cairo_image_surface_get_width(sb) || h != cairo_image_surface_get_height(sb)) {
    std::printf("sizes differ: %dx%d and %dx%d\n", w, h, cairo_image_surface_get_width(sb),
                cairo_image_surface_get_height(sb));
    return 1;
  }
  std::vector<Box> regions = ReadRegions(a + ".text");
  for (const Box& r : ReadRegions(b + ".text")) regions.push_back(r);
  auto inside = [](const Box& r, int x, int y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
  };

  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  Figures outside, held, reported;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t pa = Pixel(sa, x, y);
      const uint32_t pb = Pixel(sb, x, y);
      const auto [most, mean] = Difference(pa, pb);
      bool inText = false;
      bool inReported = false;
      for (const Box& r : regions) {
        if (!inside(r, x, y)) continue;
        inText = true;
        inReported = inReported || !r.held();
      }
      if (!inText) {
        outside.Add(most, mean);
      } else {
        (inReported ? reported : held).Add(most, mean);
      }
      // A faded copy of a, the differences in red.
      const uint32_t grey = (((pa >> 16 & 0xFF) + (pa >> 8 & 0xFF) + (pa & 0xFF)) / 3) / 3 + 170;
      const uint32_t red = static_cast<uint32_t>(std::min(255, 128 + most));
      const uint32_t shown =
          most > 1 ? (red << 16) | (40 << 8) | 40 : (grey << 16) | (grey << 8) | grey;
      std::memcpy(
          cairo_image_surface_get_data(out) + y * cairo_image_surface_get_stride(out) + 4 * x,
          &shown, 4);
    }
  }
  cairo_surface_mark_dirty(out);
  if (!diff.empty()) cairo_surface_write_to_png(out, diff.c_str());
  cairo_surface_destroy(out);

  outside.Print("outside text");
  held.Print("text lines, as drawn");
  reported.Print("bold and wrapped text, as drawn");
  // Each text rectangle at the one-pixel shift of b that fits best: the systems round a font's
  // ascent each their own way (FreeType's ascender rounded up, GDI+'s cell ascent), so a line
  // may sit a pixel apart; the text then has to match within the text tolerance.
  bool textMatches = true;
  for (const Box& r : regions) {
    Figures best;
    int bestDx = 0, bestDy = 0;
    bool first = true;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const Figures f = CompareShifted(sa, sb, r, dx, dy);
        // The unshifted picture wins a tie.
        if (first || f.Mean() < best.Mean() - 1e-9 ||
            (dx == 0 && dy == 0 && f.Mean() <= best.Mean() + 1e-9)) {
          best = f;
          bestDx = dx;
          bestDy = dy;
          first = false;
        }
      }
    }
    const bool ok = best.TextMatches();
    if (r.held()) textMatches = textMatches && ok;
    const std::string what = "  text at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                             std::to_string(r.width) + "x" + std::to_string(r.height) + " " +
                             r.kind + (r.held() ? "" : " (reported only)") + ", shifted " +
                             std::to_string(bestDx) + "," + std::to_string(bestDy) +
                             (ok ? "" : ", OVER the tolerance");
    best.Print(what.c_str());
  }
  cairo_surface_destroy(sa);
  cairo_surface_destroy(sb);
  // Outside text every pixel within 1 per channel; lines of regular text within the text
  // tolerance. Reported, not held: bold text, since where a family has no bold face (as on a
  // Linux machine standing in CJK fonts for the Windows families) each system emboldens its own
  // way, GDI+ widening every glyph's advance, cairo over FreeType not; and wrapped text, whose
  // lines break at the same places but follow each other at the font's line spacing under GDI+
  // and at its rounded ascent plus descent under pango, a pixel apart a line.
  const bool pass = outside.differing == 0 && textMatches;
  std::printf("%s\n", pass ? "match" : "DIFFERENT");
  return pass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--compare") == 0) {
    return Compare(argv[2], argv[3], argc >= 5 ? argv[4] : "");
  }
  if (argc == 3) return Draw(argv[1], argv[2]);
  std::fprintf(stderr,
               "usage: skinshot <skin folder> <out.png>\n"
               "       skinshot --compare <a.png> <b.png> [<diff.png>]\n");
  return 2;
}
