// The launcher's artwork and its buttons.
#include <cmath>

#include "res/skingen/Images.h"
#include "res/skingen/Paint.h"

namespace skingen {
namespace {

// Composes one large background picture and paints the separate buttons that go with it.
// DrawLauncherBackground works from back to front: shadow, scene, panel edge, wing, browser frame,
// crest, text and caption plate, so moving a step changes what covers what. The path functions
// only append outlines to the context, and their callers decide whether to clip, fill or stroke
// them. Positions shared by several steps are constants here, and shapes and shadows must keep to
// the same coordinates. DrawLauncherButtons sends framed button images to an ImageSink instead.
constexpr int kW = 1194;
constexpr int kH = 725;
// The browser area the access page covers: must stay opaque black.
constexpr double kBx = 383, kBy = 196, kBw = 604, kBh = 333;
// The crest overlaps the panel's top-left corner but stays clear of the browser area.
constexpr double kCrestX = 262, kCrestY = 178;

// A button's centre and radius. The wing's outline and the recess add their own margins to r,
// which is half the matching button size: 32 for 64 pixels, 25 for 50.
struct Socket {
  double x, y, r;
};
// Centres of the round buttons on the right wing (home, forum, service, top-up).
constexpr Socket kSockets[] = {{1076, 206, 32}, {1065, 297, 25}, {1051, 359, 25}, {1065, 422, 25}};

// Traces the panel clockwise with corners cut diagonally by c. The crown and pendant are symmetric
// about x = 672, the title's centre, for example (520 + 824) / 2, while the panel's own middle is
// 668.
void MainPanelPath(cairo_t* cr) {
  const double l = 312, t = 92, r = 1024, b = 612, c = 22;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, l + c, t);
  // The crown over the title: a low arch rising in the middle of the top edge.
  cairo_line_to(cr, 520, t);
  cairo_curve_to(cr, 560, t, 585, 62, 640, 58);
  cairo_line_to(cr, 672, 46);
  cairo_line_to(cr, 704, 58);
  cairo_curve_to(cr, 759, 62, 784, t, 824, t);
  cairo_line_to(cr, r - c, t);
  cairo_line_to(cr, r, t + c);
  cairo_line_to(cr, r, b - c);
  cairo_line_to(cr, r - c, b);
  // A pendant under the middle of the bottom edge.
  cairo_line_to(cr, 740, b);
  cairo_curve_to(cr, 712, b, 700, 640, 672, 652);
  cairo_curve_to(cr, 644, 640, 632, b, 604, b);
  cairo_line_to(cr, l + c, b);
  cairo_line_to(cr, l, b - c);
  cairo_line_to(cr, l, t + c);
  cairo_close_path(cr);
}

void WingPath(cairo_t* cr) {
  // A blade-shaped spine along the arc of the round buttons, rooted in the panel's right edge.
  cairo_new_sub_path(cr);
  cairo_move_to(cr, 1010, 150);
  cairo_curve_to(cr, 1060, 148, 1122, 160, 1122, 214);
  cairo_curve_to(cr, 1122, 260, 1098, 268, 1098, 300);
  cairo_curve_to(cr, 1098, 330, 1084, 340, 1084, 360);
  cairo_curve_to(cr, 1084, 384, 1100, 396, 1100, 424);
  cairo_curve_to(cr, 1100, 462, 1060, 470, 1010, 486);
  cairo_close_path(cr);
  for (const Socket& s : kSockets) {
    // Without a new subpath cairo_arc would draw a line from the current point to the start of the
    // circle.
    cairo_new_sub_path(cr);
    cairo_arc(cr, s.x, s.y, s.r + 9, 0, 2 * M_PI);
  }
}

void CrestPath(cairo_t* cr) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, kCrestX, kCrestY, 112, 0, 2 * M_PI);
}

// Collects the three outlines in one path for a single fill. They overlap, but all run clockwise,
// so under cairo's default winding rule the shared areas stay filled.
void Silhouette(cairo_t* cr) {
  MainPanelPath(cr);
  WingPath(cr);
  CrestPath(cr);
}

// The scene behind the frame: a night sky over mountains, seen around the browser area.
void Scene(cairo_t* cr) {
  VerticalGradient3(cr, 40, 660, 0x0a0f24, 0x23204a, 0x5a2a3a, 0.62);
  // Paints as far as the current clip allows. The caller clips to the panel first; without that
  // the sky would cover the transparent surroundings.
  cairo_paint(cr);
  // Stars.
  SeedRandom(7);
  for (int i = 0; i < 260; ++i) {
    // The sequence of Random calls fixes the picture: one call more or less in this loop changes
    // the stars after it.
    const double x = 300 + Random() * 840;
    const double y = 40 + Random() * 300;
    const double r = 0.4 + Random() * Random() * 1.5;
    SetRgb(cr, 0xfff4d8, 0.25 + 0.6 * Random());
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  // A crescent moon between the crest and the title, with a soft halo.
  SoftLayer(cr, kW, kH, 26, 0xffe6b0, 0.45,
            [](cairo_t* g) { cairo_arc(g, 462, 128, 30, 0, 2 * M_PI), cairo_fill(g); });
  SetRgb(cr, 0xfff0cf);
  cairo_arc(cr, 462, 128, 19, 0, 2 * M_PI);
  cairo_fill(cr);
  SetRgb(cr, 0x23204a, 0.9);
  // A slightly smaller disc in a sky colour, shifted right and up, hides most of the moon and
  // leaves a crescent at the lower left.
  cairo_arc(cr, 470, 122, 17, 0, 2 * M_PI);
  cairo_fill(cr);
  // Three ridges of mountains, far to near.
  const uint32_t ridge[] = {0x3a2c58, 0x261d3e, 0x140f22};
  for (int layer = 0; layer < 3; ++layer) {
    // Each ridge restarts the sequence from its own seed, so altering the stars or another ridge
    // does not change its shape.
    SeedRandom(101 + layer);
    const double base = 470 + layer * 55;
    cairo_move_to(cr, 300, kH);
    double y = base;
    // The profile is sampled every 18 pixels from 300 to 1128, wider than the panel at both sides,
    // so the ridge's vertical ends fall outside the clip.
    for (double x = 300; x <= 1130; x += 18) {
      y += (Random() - 0.5) * (60 - layer * 12);
      // Keeps the random walk in a band around the base. The first ridge, with base 470, stays
      // between 360 and 500; the last, with base 580, between 510 and 610.
      y = std::fmin(std::fmax(y, base - 110 + layer * 20), base + 30);
      cairo_line_to(cr, x, y);
    }
    cairo_line_to(cr, 1130, kH);
    cairo_close_path(cr);
    SetRgb(cr, ridge[layer]);
    cairo_fill(cr);
  }
  // Mist over the valley.
  cairo_pattern_t* mist = cairo_pattern_create_linear(0, 520, 0, 640);
  cairo_pattern_add_color_stop_rgba(mist, 0, 0.55, 0.42, 0.6, 0.0);
  cairo_pattern_add_color_stop_rgba(mist, 0.5, 0.55, 0.42, 0.6, 0.18);
  cairo_pattern_add_color_stop_rgba(mist, 1, 0.1, 0.07, 0.15, 0.6);
  cairo_set_source(cr, mist);
  // Cairo extends a linear gradient's end colours: above 520 nothing is added, and below 640 the
  // dark tint goes on at alpha 0.6.
  cairo_paint(cr);
  cairo_pattern_destroy(mist);
}

}  // namespace

// Draws around the origin so that callers can place and size it by translating and scaling, as the
// icon does. It leaves the colour and line width changed, so callers wrap it in save and restore.
// The outermost ring, at 108, stays within the 112 radius.
void DrawCrestEmblem(cairo_t* cr) {
  const double cx = 0, cy = 0;
  // Disc.
  cairo_pattern_t* disc = cairo_pattern_create_radial(cx - 20, cy - 30, 10, cx, cy, 112);
  cairo_pattern_add_color_stop_rgb(disc, 0, 0.45, 0.12, 0.1);
  cairo_pattern_add_color_stop_rgb(disc, 0.7, 0.22, 0.05, 0.07);
  cairo_pattern_add_color_stop_rgb(disc, 1, 0.08, 0.03, 0.05);
  cairo_set_source(cr, disc);
  cairo_arc(cr, cx, cy, 110, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(disc);
  // Rings with rune ticks between them.
  cairo_arc(cr, cx, cy, 108, 0, 2 * M_PI);
  GoldStroke(cr, 4);
  cairo_arc(cr, cx, cy, 88, 0, 2 * M_PI);
  GoldStroke(cr, 2);
  for (int i = 0; i < 48; ++i) {
    const double a = i * 2 * M_PI / 48;
    // Every fourth tick is longer, from 91 to 105 instead of 94 to 101, which makes 12 long ones.
    // All of them stay between the rings at 88 and 108.
    const double r0 = (i % 4 == 0) ? 91 : 94, r1 = (i % 4 == 0) ? 105 : 101;
    cairo_move_to(cr, cx + r0 * std::cos(a), cy + r0 * std::sin(a));
    cairo_line_to(cr, cx + r1 * std::cos(a), cy + r1 * std::sin(a));
  }
  SetRgb(cr, colour::kGold, 0.85);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  // An eight-pointed star behind the sword.
  cairo_new_path(cr);
  // Sixteen corners alternate between radius 78 and 30, starting at the top. The path was just
  // emptied, so the first cairo_line_to acts as a move.
  for (int i = 0; i < 16; ++i) {
    const double a = i * M_PI / 8 - M_PI / 2;
    const double r = (i % 2 == 0) ? 78 : 30;
    cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
  cairo_pattern_t* star = cairo_pattern_create_radial(cx, cy, 5, cx, cy, 80);
  cairo_pattern_add_color_stop_rgba(star, 0, 1.0, 0.86, 0.5, 0.95);
  cairo_pattern_add_color_stop_rgba(star, 1, 0.55, 0.36, 0.1, 0.6);
  cairo_set_source(cr, star);
  cairo_fill_preserve(cr);
  SetRgb(cr, colour::kGoldDark);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // Wings: feathers fanning out on both sides.
  for (int side = -1; side <= 1; side += 2) {
    for (int f = 0; f < 5; ++f) {
      // Angles go from -0.95, steeply upwards, to 0.25, slightly downwards, while the length drops
      // from 60 to 36. The tips of the first and last feathers both end up about 45 from the
      // centre line.
      const double a = (-0.95 + f * 0.3);
      const double len = 60 - f * 6;
      const double bx = cx + side * 10, by = cy - 4 + f * 7;
      // Only horizontal offsets are multiplied by `side`, which mirrors the wing without turning
      // it upside down.
      const double tx = bx + side * len * std::cos(a), ty = by + len * std::sin(a);
      cairo_move_to(cr, bx, by);
      cairo_curve_to(cr, bx + side * 18, by - 16, tx - side * 8, ty - 8, tx, ty);
      cairo_curve_to(cr, tx - side * 14, ty + 10, bx + side * 20, by + 10, bx, by + 8);
      cairo_close_path(cr);
      VerticalGradient(cr, cy - 60, cy + 40, 0xfff1c0, 0xb88a32);
      cairo_fill_preserve(cr);
      SetRgb(cr, colour::kGoldDark, 0.9);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  }
  // The sword: blade, guard, grip and pommel.
  cairo_move_to(cr, cx, cy - 82);
  cairo_line_to(cr, cx + 7, cy - 66);
  cairo_line_to(cr, cx + 6, cy + 40);
  cairo_line_to(cr, cx - 6, cy + 40);
  cairo_line_to(cr, cx - 7, cy - 66);
  cairo_close_path(cr);
  cairo_pattern_t* blade = cairo_pattern_create_linear(cx - 7, 0, cx + 7, 0);
  cairo_pattern_add_color_stop_rgb(blade, 0, 0.62, 0.68, 0.78);
  cairo_pattern_add_color_stop_rgb(blade, 0.5, 0.97, 0.98, 1.0);
  cairo_pattern_add_color_stop_rgb(blade, 0.51, 0.72, 0.78, 0.88);
  cairo_pattern_add_color_stop_rgb(blade, 1, 0.45, 0.5, 0.6);
  cairo_set_source(cr, blade);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(blade);
  SetRgb(cr, 0x20263a);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The guard starts 2 above the blade's lower end at cy + 40, so no gap can show. The pommel
  // overlaps the grip in the same way.
  RoundedRect(cr, cx - 30, cy + 38, 60, 9, 4);
  VerticalGradient(cr, cy + 38, cy + 47, colour::kGoldLight, colour::kGoldDark);
  cairo_fill(cr);
  cairo_rectangle(cr, cx - 4, cy + 47, 8, 28);
  VerticalGradient(cr, cy + 47, cy + 75, 0x5a2418, 0x2a0e0a);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy + 80, 7, 0, 2 * M_PI);
  VerticalGradient(cr, cy + 73, cy + 87, colour::kGoldLight, colour::kGoldDark);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy + 80, 2.5, 0, 2 * M_PI);
  SetRgb(cr, colour::kCrimsonLight);
  cairo_fill(cr);
}

namespace {

void Wing(cairo_t* cr) {
  WingPath(cr);
  cairo_pattern_t* metal = cairo_pattern_create_linear(1000, 0, 1125, 0);
  cairo_pattern_add_color_stop_rgb(metal, 0, 0.09, 0.11, 0.2);
  cairo_pattern_add_color_stop_rgb(metal, 0.6, 0.2, 0.25, 0.4);
  cairo_pattern_add_color_stop_rgb(metal, 1, 0.1, 0.12, 0.22);
  cairo_set_source(cr, metal);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(metal);
  GoldStroke(cr, 2.2);
  for (const Socket& s : kSockets) {
    // A recessed socket the button sits in.
    cairo_arc(cr, s.x, s.y, s.r + 5, 0, 2 * M_PI);
    cairo_pattern_t* hole = cairo_pattern_create_radial(s.x, s.y - 4, 2, s.x, s.y, s.r + 5);
    cairo_pattern_add_color_stop_rgb(hole, 0, 0.02, 0.03, 0.06);
    cairo_pattern_add_color_stop_rgb(hole, 0.85, 0.04, 0.05, 0.1);
    cairo_pattern_add_color_stop_rgb(hole, 1, 0.18, 0.2, 0.32);
    cairo_set_source(cr, hole);
    cairo_fill(cr);
    // The fill cleared the path, so the circle is built again for its rim.
    cairo_arc(cr, s.x, s.y, s.r + 5, 0, 2 * M_PI);
    GoldStroke(cr, 1.6);
  }
}

void BrowserFrame(cairo_t* cr) {
  // Shadow around the page, then a gold bevel and the black area itself.
  SoftLayer(cr, kW, kH, 12, 0x000000, 0.8, [](cairo_t* g) {
    cairo_rectangle(g, kBx - 4, kBy - 2, kBw + 8, kBh + 10);
    cairo_fill(g);
  });
  cairo_rectangle(cr, kBx - 4.5, kBy - 4.5, kBw + 9, kBh + 9);
  GoldStroke(cr, 3);
  // Corner studs.
  const double corners[][2] = {{kBx - 4.5, kBy - 4.5},
                               {kBx + kBw + 4.5, kBy - 4.5},
                               {kBx - 4.5, kBy + kBh + 4.5},
                               {kBx + kBw + 4.5, kBy + kBh + 4.5}};
  for (const auto& c : corners) {
    cairo_new_path(cr);
    cairo_move_to(cr, c[0], c[1] - 9);
    cairo_line_to(cr, c[0] + 9, c[1]);
    cairo_line_to(cr, c[0], c[1] + 9);
    cairo_line_to(cr, c[0] - 9, c[1]);
    cairo_close_path(cr);
    VerticalGradient(cr, c[1] - 9, c[1] + 9, colour::kGoldLight, colour::kGoldDark);
    cairo_fill_preserve(cr);
    SetRgb(cr, 0x3a2a10);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  // Painted last so that nothing of the shadow or studs remains inside the area. The studs sit 4.5
  // outside each corner and reach 9, so their inner edges just touch it (4.5 + 4.5 = 9) and their
  // outlines would stray in.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, kBx, kBy, kBw, kBh);
  cairo_fill(cr);
}

void Title(cairo_t* cr) {
  TextStyle title;
  title.family = "P052";
  title.bold = true;
  title.pixels = 46;
  title.colour = 0xb07a26;
  title.gradient = true;
  title.gradientTop = 0xfff3c4;
  title.outlineWidth = 1.6;
  title.outline = 0x2a1606;
  title.outlineAlpha = 0.9;
  title.glowRadius = 14;
  title.glow = 0xffb040;
  title.glowAlpha = 0.55;
  title.letterSpacing = 1.5;
  TextCentred(cr, "FerrinAurvane", title, 672, 128);

  TextStyle sub;
  sub.family = "WenQuanYi Zen Hei";
  sub.pixels = 15;
  sub.colour = 0xe9d6a0;
  sub.letterSpacing = 6;
  sub.outlineWidth = 1;
  sub.outline = 0x120c1c;
  TextCentred(cr, "微 端 登 录 器", sub, 672, 171);
  // Rules either side of the subtitle.
  for (int side = -1; side <= 1; side += 2) {
    const double x0 = 672 + side * 66, x1 = 672 + side * 190;
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.95, 0.82, 0.5, 0.9);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.95, 0.82, 0.5, 0.0);
    cairo_set_source(cr, p);
    // On the left x1 is smaller than x0 (482 and 606), so the rectangle takes the lesser as its
    // start and 124 as a positive width. The gradient still runs from x0 outwards and fades away
    // from the text.
    cairo_rectangle(cr, std::fmin(x0, x1), 170, std::fabs(x1 - x0), 1.2);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
}

// Centred on x = 685, the middle of the browser area (383 + 604 / 2), in the strip between its
// bottom at 529 and the panel's at 612.
void HealthNotice(cairo_t* cr) {
  TextStyle heading;
  heading.family = "WenQuanYi Zen Hei";
  heading.pixels = 13;
  heading.colour = 0xf0d48a;
  heading.outlineWidth = 1;
  heading.outline = 0x0a0612;
  TextCentred(cr, "健康游戏忠告", heading, 685, 555);
  TextStyle line = heading;
  line.family = "WenQuanYi Micro Hei";
  line.pixels = 12;
  line.colour = 0xcdbfa6;
  TextCentred(cr, "抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。", line, 685, 576);
  TextCentred(cr, "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。", line, 685, 594);
}

// Its 80 pixels of width hold two 38-wide buttons side by side with 4 to spare.
void CaptionPlate(cairo_t* cr) {
  // The plate the minimise and close buttons sit on.
  RoundedRect(cr, 936, 99, 80, 41, 8);
  VerticalGradient(cr, 99, 140, 0x222b4a, 0x0d1120);
  cairo_fill_preserve(cr);
  GoldStroke(cr, 1.4);
}

}  // namespace

void DrawLauncherBackground(cairo_t* cr) {
  // Shadow of the whole silhouette; everything further out stays fully transparent.
  SoftLayer(cr, kW, kH, 16, 0x000000, 0.55, [](cairo_t* g) {
    // Shifts the silhouette 6 pixels down, so more shadow shows below the shapes than above.
    cairo_translate(g, 0, 6);
    Silhouette(g);
    cairo_fill(g);
  });

  // The scene fills the main panel.
  cairo_save(cr);
  MainPanelPath(cr);
  // Clipping consumes the path, which is why the outline is built again before each later stroke.
  cairo_clip(cr);
  Scene(cr);
  cairo_restore(cr);
  MainPanelPath(cr);
  GoldStroke(cr, 3);
  // An inner line a few pixels inside the edge.
  cairo_save(cr);
  MainPanelPath(cr);
  cairo_clip(cr);
  MainPanelPath(cr);
  SetRgb(cr, colour::kGold, 0.35);
  cairo_set_line_width(cr, 12);
  cairo_stroke(cr);
  MainPanelPath(cr);
  SetRgb(cr, 0x000000, 0.35);
  // Half of a stroke centred on the edge falls inside the clip. The gold covers 6 units inwards
  // and this darker stroke covers the first 4 again, leaving a brighter line between 4 and 6.
  cairo_set_line_width(cr, 8);
  cairo_stroke(cr);
  cairo_restore(cr);

  // Drawn after the panel because the wing starts at x = 1010 and overlaps the panel's right edge
  // at 1024.
  Wing(cr);
  BrowserFrame(cr);
  cairo_save(cr);
  // Moves the origin to the crest's centre. Its right side then reaches 262 + 112 = 374, short of
  // the browser area at 383.
  cairo_translate(cr, kCrestX, kCrestY);
  DrawCrestEmblem(cr);
  cairo_restore(cr);
  Title(cr);
  HealthNotice(cr);
  CaptionPlate(cr);
}

namespace {

// A round button: 2 frames (normal, hover) of size × size.
void RoundButton(cairo_t* cr, int size, const char* line1, const char* line2) {
  const double r = size / 2.0 - 2;
  for (int frame = 0; frame < 2; ++frame) {
    const bool hover = frame == 1;
    const double cx = size / 2.0, cy = size / 2.0 + frame * size;
    if (hover) {
      // The glow goes under the disc, so only what spreads past the disc's edge shows. The layer
      // spans both frames because cy already includes the frame's offset.
      SoftLayer(cr, size, size * 2, 3, 0xffc860, 0.9,
                [&](cairo_t* g) { cairo_arc(g, cx, cy, r, 0, 2 * M_PI), cairo_fill(g); });
    }
    cairo_pattern_t* disc =
        cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.45, r * 0.1, cx, cy, r);
    if (hover) {
      cairo_pattern_add_color_stop_rgb(disc, 0, 1.0, 0.78, 0.42);
      cairo_pattern_add_color_stop_rgb(disc, 0.55, 0.8, 0.36, 0.12);
      cairo_pattern_add_color_stop_rgb(disc, 1, 0.42, 0.12, 0.05);
    } else {
      cairo_pattern_add_color_stop_rgb(disc, 0, 0.4, 0.5, 0.75);
      cairo_pattern_add_color_stop_rgb(disc, 0.55, 0.16, 0.22, 0.42);
      cairo_pattern_add_color_stop_rgb(disc, 1, 0.05, 0.07, 0.16);
    }
    cairo_arc(cr, cx, cy, r - 1, 0, 2 * M_PI);
    cairo_set_source(cr, disc);
    cairo_fill(cr);
    cairo_pattern_destroy(disc);
    // Glass highlight on the upper half.
    cairo_save(cr);
    cairo_arc(cr, cx, cy, r - 3, 0, 2 * M_PI);
    cairo_clip(cr);
    cairo_scale(cr, 1, 0.6);
    // A circle under a vertical scale of 0.6 becomes a flat ellipse. Dividing the centre by 0.6
    // cancels the scale for its position: with r = 30 and cy = 32 it lies at 19.4, 23.4 wide and
    // about 14 high to each side.
    cairo_arc(cr, cx, (cy - r * 0.42) / 0.6, r * 0.78, 0, 2 * M_PI);
    // The path is not part of the saved state, so the ellipse survives while the scale goes, and
    // the gradient below can use plain coordinates.
    cairo_restore(cr);
    cairo_pattern_t* gloss = cairo_pattern_create_linear(0, cy - r, 0, cy);
    cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, hover ? 0.45 : 0.3);
    cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0);
    cairo_set_source(cr, gloss);
    cairo_fill(cr);
    cairo_pattern_destroy(gloss);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    GoldStroke(cr, hover ? 2.6 : 2.0);

    TextStyle label;
    label.family = "WenQuanYi Zen Hei";
    label.pixels = size >= 60 ? 15 : 12;
    label.colour = hover ? 0xffffff : 0xf3e6c4;
    label.outlineWidth = 1.2;
    label.outline = hover ? 0x4a1606 : 0x060a18;
    label.outlineAlpha = 0.85;
    // Places the two lines evenly around the centre: 15-pixel text gives 8.7 each way, so the
    // lines are 17.4 apart.
    const double gap = label.pixels * 0.58;
    TextCentred(cr, line1, label, cx, cy - gap);
    TextCentred(cr, line2, label, cx, cy + gap);
  }
}

// Minimise or close of the launcher: 3 frames of 38 × 33 (normal, hover, pressed).
void LauncherCaptionButton(cairo_t* cr, bool close) {
  for (int frame = 0; frame < 3; ++frame) {
    // The face is smaller than its frame, leaving 6 transparent pixels at each side and 5 above
    // and below: 6 + 26 + 6 = 38 and 5 + 23 + 5 = 33.
    const double ox = 6, oy = frame * 33 + 5, w = 26, h = 23;
    const double press = frame == 2 ? 1 : 0;
    RoundedRect(cr, ox, oy, w, h, 5);
    if (frame == 0) {
      VerticalGradient(cr, oy, oy + h, 0x2e3a62, 0x141a30);
    } else if (close) {
      VerticalGradient(cr, oy, oy + h, frame == 1 ? 0xe2573c : 0x8e1e16,
                       frame == 1 ? 0x9a1e14 : 0x5a120c);
    } else {
      VerticalGradient(cr, oy, oy + h, frame == 1 ? 0x5a70aa : 0x1e2848,
                       frame == 1 ? 0x263260 : 0x121830);
    }
    cairo_fill_preserve(cr);
    GoldStroke(cr, 1.2);
    // Pressing moves only the symbol. In the last frame oy is 71, which puts its centre at (20,
    // 83.5).
    const double cx = ox + w / 2 + press, cy = oy + h / 2 + press;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (close) {
      cairo_move_to(cr, cx - 5, cy - 5);
      cairo_line_to(cr, cx + 5, cy + 5);
      cairo_move_to(cr, cx + 5, cy - 5);
      cairo_line_to(cr, cx - 5, cy + 5);
    } else {
      cairo_move_to(cr, cx - 6, cy + 3);
      cairo_line_to(cr, cx + 6, cy + 3);
    }
    SetRgb(cr, 0x000000, 0.5);
    cairo_set_line_width(cr, 4);
    // The wide dark stroke keeps the path so that the lighter, narrower one can run along its
    // middle.
    cairo_stroke_preserve(cr);
    SetRgb(cr, frame == 0 ? colour::kGoldLight : 0xffffff);
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
  }
}

}  // namespace

// The round sizes, 64 and 50, are twice the socket radii in kSockets. Change them together, or the
// buttons no longer fit the recesses painted in the background.
void DrawLauncherButtons(ImageSink& sink) {
  sink.Make(104, [](cairo_t* cr) { LauncherCaptionButton(cr, true); });
  sink.Make(112, [](cairo_t* cr) { LauncherCaptionButton(cr, false); });
  sink.Make(124, [](cairo_t* cr) { RoundButton(cr, 64, "官网", "首页"); });
  sink.Make(122, [](cairo_t* cr) { RoundButton(cr, 50, "帐号", "充值"); });
  sink.Make(123, [](cairo_t* cr) { RoundButton(cr, 50, "游戏", "客服"); });
  sink.Make(121, [](cairo_t* cr) { RoundButton(cr, 50, "游戏", "论坛"); });
}

}  // namespace skingen
