// The game window's caption: background, buttons, logo, busy indicator and trial banner.
#include <cmath>

#include "res/skingen/Images.h"
#include "res/skingen/Paint.h"

namespace skingen {
namespace {

// Paints the pictures for a window caption onto surfaces that an ImageSink supplies.
// DrawGameImages ties each id to a painter, using lambdas to fix a painter's options, so one
// function can yield several related images. States are drawn as frames in one surface, either
// side by side or stacked, and the frame loop shifts the coordinates by the frame's width or
// height. What a painter leaves untouched stays transparent. The context's path and source carry
// over from call to call, so the order of building, filling and stroking matters.
void Background(cairo_t* cr) {
  // Stretched to any width and height: every row is one colour, so only vertical gradients.
  VerticalGradient3(cr, 0, 30, 0x2a3558, 0x1a2240, 0x111629, 0.55);
  cairo_rectangle(cr, 0, 0, 800, 30);
  cairo_fill(cr);
  SetRgb(cr, 0x5a6a9a, 0.7);
  cairo_rectangle(cr, 0, 0, 800, 1);
  cairo_fill(cr);
  SetRgb(cr, colour::kGold, 0.9);
  cairo_rectangle(cr, 0, 29, 800, 1);
  cairo_fill(cr);
  VerticalGradient(cr, 30, 44, 0x1a2038, 0x0c1020);
  cairo_rectangle(cr, 0, 30, 800, 470);
  cairo_fill(cr);
  SetRgb(cr, 0x0c1020);
  // The gradient above ends at row 44 in this same colour, so the flat area continues it without a
  // visible seam, however far it is stretched.
  cairo_rectangle(cr, 0, 44, 800, 456);
  cairo_fill(cr);
}

// Picks the symbol drawn on a caption button. kClose also switches the hover and pressed backing
// from blue to red.
enum class Glyph { kClose, kMinimize, kMaximize, kRestore };

// 3 frames of 25 × 25 side by side: normal, hover, pressed.
void CaptionButton(cairo_t* cr, Glyph glyph) {
  for (int frame = 0; frame < 3; ++frame) {
    const double ox = frame * 25;
    if (frame > 0) {
      RoundedRect(cr, ox + 2, 2, 21, 21, 4);
      if (glyph == Glyph::kClose) {
        VerticalGradient(cr, 2, 23, frame == 1 ? 0xe2573c : 0x7e1a12,
                         frame == 1 ? 0xa02418 : 0x5a120c);
      } else {
        VerticalGradient(cr, 2, 23, frame == 1 ? 0x4a5c90 : 0x141a30,
                         frame == 1 ? 0x2a3660 : 0x0e1222);
      }
      cairo_fill_preserve(cr);
      SetRgb(cr, frame == 1 ? colour::kGold : colour::kGoldDark, 0.9);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
    // Only the symbol moves when pressed, one pixel right and down; the backing stays put. In
    // frame 2, ox is 50 and the symbol's centre becomes (63.5, 13.5).
    const double d = frame == 2 ? 1 : 0;
    const double cx = ox + 12.5 + d, cy = 12.5 + d;
    cairo_new_path(cr);
    switch (glyph) {
      case Glyph::kClose:
        cairo_move_to(cr, cx - 4.5, cy - 4.5);
        cairo_line_to(cr, cx + 4.5, cy + 4.5);
        cairo_move_to(cr, cx + 4.5, cy - 4.5);
        cairo_line_to(cr, cx - 4.5, cy + 4.5);
        break;
      case Glyph::kMinimize:
        cairo_move_to(cr, cx - 5, cy + 4);
        cairo_line_to(cr, cx + 5, cy + 4);
        break;
      case Glyph::kMaximize:
        cairo_rectangle(cr, cx - 5, cy - 4.5, 10, 9);
        break;
      case Glyph::kRestore:
        // The front window is a full rectangle. The path after it traces only the part of the rear
        // window that shows, and ends on the front one's right edge at cx - 5.5 + 8 = cx + 2.5.
        cairo_rectangle(cr, cx - 5.5, cy - 2.5, 8, 7);
        cairo_move_to(cr, cx - 2.5, cy - 2.5);
        cairo_line_to(cr, cx - 2.5, cy - 5.5);
        cairo_line_to(cr, cx + 5.5, cy - 5.5);
        cairo_line_to(cr, cx + 5.5, cy + 1.5);
        cairo_line_to(cr, cx + 2.5, cy + 1.5);
        break;
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetRgb(cr, 0x000000, 0.45);
    cairo_set_line_width(cr, 3.4);
    // The path is kept for a second, narrower stroke. The light line of 1.7 over the dark one of
    // 3.4 leaves 0.85 of shadow on either side.
    cairo_stroke_preserve(cr);
    SetRgb(cr, frame == 0 ? 0xe8d9b0 : 0xffffff);
    cairo_set_line_width(cr, 1.7);
    cairo_stroke(cr);
  }
}

// Chooses the button's colours. kSteel turns gold on hover and needs dark text there, while
// kCrimson stays red and keeps light text.
enum class Look { kSteel, kCrimson };

// A labelled caption button: 2 frames (normal, hover) stacked, each `w` × 22. `textLeft` is the
// left edge of the label's box (0 centres the label in the whole button).
void LabelButton(cairo_t* cr, int w, const char* label, Look look, double textLeft = 0,
                 const std::function<void(cairo_t*, double, bool)>& icon = nullptr) {
  for (int frame = 0; frame < 2; ++frame) {
    const bool hover = frame == 1;
    const double oy = frame * 22;
    RoundedRect(cr, 0.5, oy + 0.5, w - 1, 21, 4);
    if (look == Look::kCrimson) {
      VerticalGradient3(cr, oy, oy + 22, hover ? 0xff7a4a : 0xc8402a, hover ? 0xd83a22 : 0x9a2418,
                        hover ? 0x9a1e10 : 0x5e120c, 0.5);
    } else if (hover) {
      VerticalGradient3(cr, oy, oy + 22, 0xfbe3a0, 0xd9a849, 0x9a6a22, 0.5);
    } else {
      VerticalGradient3(cr, oy, oy + 22, 0x3e4e7c, 0x28345a, 0x161e38, 0.5);
    }
    cairo_fill_preserve(cr);
    SetRgb(cr, hover ? colour::kGoldLight : colour::kGold, 0.95);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Gloss on the upper half.
    RoundedRect(cr, 2, oy + 2, w - 4, 8, 3);
    SetRgb(cr, 0xffffff, hover ? 0.22 : 0.1);
    cairo_fill(cr);

    TextStyle text;
    text.pixels = 12;
    const bool darkText = hover && look == Look::kSteel;
    text.colour = darkText ? 0x2a1804 : 0xf6ecd0;
    text.outlineWidth = darkText ? 0 : 1;
    text.outline = 0x000000;
    text.outlineAlpha = 0.45;
    const double left = textLeft > 0 ? textLeft : 0;
    // Middle of the space right of `left`. With w = 75 and textLeft = 22 this is 48.5; with
    // textLeft = 0 it is 37.5, the middle of the button.
    double cx = (left + w) / 2.0;
    if (icon) {
      icon(cr, oy, hover);
      // Makes room for the icon at the left end: on a 75-wide button the label's centre goes from
      // 37.5 to 44.5.
      cx += 7;
    }
    TextCentred(cr, label, text, cx, oy + 11);
  }
}

void QrIcon(cairo_t* cr, double oy, bool) {
  // A small QR-code mark left of the pay label.
  const double x = 6, y = oy + 5;
  SetRgb(cr, 0xffffff);
  cairo_rectangle(cr, x, y, 12, 12);
  cairo_fill(cr);
  SetRgb(cr, 0x5e120c);
  const int cells[6][6] = {{1, 1, 0, 1, 1, 1}, {1, 1, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 0},
                           {1, 0, 1, 0, 1, 0}, {1, 1, 0, 1, 0, 1}, {1, 1, 0, 1, 1, 1}};
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 6; ++c) {
      // Cells are 10 / 6 ≈ 1.67 apart but 1.7 wide, so neighbours overlap slightly and show no
      // gaps. The last one ends at about 11.03, inside the 12-pixel white square. The squares
      // gather in one path that is filled once after the loops.
      if (cells[r][c]) cairo_rectangle(cr, x + 1 + c * 10.0 / 6, y + 1 + r * 10.0 / 6, 1.7, 1.7);
    }
  }
  cairo_fill(cr);
}

// Draws one state per call, unlike the framed buttons here; the hover and normal looks go to
// separate images.
void Vip(cairo_t* cr, bool hover) {
  RoundedRect(cr, 0.5, 0.5, 74, 21, 10.5);
  VerticalGradient3(cr, 0, 22, hover ? 0xfff0b0 : 0xf0c860, hover ? 0xf0b440 : 0xc8902a,
                    hover ? 0xb8741a : 0x8a5a16, 0.5);
  cairo_fill_preserve(cr);
  SetRgb(cr, hover ? 0xffffff : 0x5a3a0c, 0.9);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // A crimson badge with a crown.
  cairo_arc(cr, 11.5, 11, 8.5, 0, 2 * M_PI);
  VerticalGradient(cr, 2, 20, hover ? 0xff5a3a : 0xd0301e, 0x7a140c);
  cairo_fill(cr);
  cairo_move_to(cr, 6.5, 14.5);
  cairo_line_to(cr, 6, 8);
  cairo_line_to(cr, 9, 10.5);
  cairo_line_to(cr, 11.5, 6.5);
  cairo_line_to(cr, 14, 10.5);
  cairo_line_to(cr, 17, 8);
  cairo_line_to(cr, 16.5, 14.5);
  cairo_close_path(cr);
  SetRgb(cr, 0xffe27a);
  cairo_fill(cr);
  TextStyle text;
  text.family = "WenQuanYi Zen Hei";
  text.pixels = 12;
  text.colour = hover ? 0x7a1006 : 0x4a1a04;
  text.glowRadius = hover ? 3 : 0;
  text.glow = 0xffffff;
  text.glowAlpha = 0.8;
  // Centred at 45 instead of the pill's middle, 37.5, to clear the badge, which reaches x = 20.
  TextCentred(cr, "VIP客服", text, 45, 11);
}

void Logo(cairo_t* cr) {
  // The crest made plain enough for 29 pixels: a ring, a winged sword, and the monogram.
  const double cx = 14.5, cy = 14.5;
  cairo_arc(cr, cx, cy, 13, 0, 2 * M_PI);
  cairo_pattern_t* disc = cairo_pattern_create_radial(cx - 3, cy - 4, 1, cx, cy, 13);
  cairo_pattern_add_color_stop_rgb(disc, 0, 0.62, 0.18, 0.12);
  cairo_pattern_add_color_stop_rgb(disc, 1, 0.22, 0.05, 0.06);
  cairo_set_source(cr, disc);
  // The circle is kept for the gold ring, which is stroked after the disc is filled.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(disc);
  SetRgb(cr, colour::kGold);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
  for (int side = -1; side <= 1; side += 2) {
    cairo_move_to(cr, cx + side * 1.5, cy + 1);
    cairo_line_to(cr, cx + side * 10.5, cy - 6);
    cairo_line_to(cr, cx + side * 8.5, cy + 1);
    cairo_line_to(cr, cx + side * 10, cy + 2);
    cairo_line_to(cr, cx + side * 1.5, cy + 5);
    cairo_close_path(cr);
    VerticalGradient(cr, cy - 6, cy + 5, colour::kGoldLight, 0xb07a26);
    cairo_fill(cr);
  }
  cairo_move_to(cr, cx, cy - 11);
  cairo_line_to(cr, cx + 1.8, cy - 8);
  cairo_line_to(cr, cx + 1.6, cy + 6);
  cairo_line_to(cr, cx - 1.6, cy + 6);
  cairo_line_to(cr, cx - 1.8, cy - 8);
  cairo_close_path(cr);
  SetRgb(cr, 0xeef2fa);
  cairo_fill(cr);
  cairo_rectangle(cr, cx - 5, cy + 6, 10, 2);
  SetRgb(cr, colour::kGoldLight);
  cairo_fill(cr);
  cairo_rectangle(cr, cx - 1, cy + 8, 2, 4);
  SetRgb(cr, colour::kGold);
  cairo_fill(cr);

  TextStyle mono;
  mono.family = "P052";
  mono.bold = true;
  mono.pixels = 15;
  mono.colour = 0xc08a30;
  mono.gradient = true;
  mono.gradientTop = 0xfff0c0;
  mono.outlineWidth = 1;
  mono.outline = 0x000000;
  mono.outlineAlpha = 0.7;
  TextCentred(cr, "FA", mono, 38.5, 14.5);
}

void Busy(cairo_t* cr) {
  for (int frame = 0; frame < 8; ++frame) {
    const double cx = frame * 16 + 8, cy = 8;
    for (int dot = 0; dot < 8; ++dot) {
      // The head dot moves clockwise one step a frame; the others fade behind it.
      const int age = (frame - dot + 8) % 8;
      // The quarter turn back puts dot 0 at the top. Since y grows downwards, larger angles run
      // clockwise.
      const double a = dot * M_PI / 4 - M_PI / 2;
      cairo_arc(cr, cx + 5.2 * std::cos(a), cy + 5.2 * std::sin(a), 1.9 - age * 0.12, 0, 2 * M_PI);
      // The oldest dot, at age 7, still has alpha 0.23 and radius 1.06, so neither value reaches
      // zero.
      SetRgb(cr, age == 0 ? 0xfff2c0 : colour::kGold, 1.0 - age * 0.11);
      cairo_fill(cr);
    }
  }
}

void TrialBanner(cairo_t* cr) {
  for (int frame = 0; frame < 9; ++frame) {
    const double oy = frame * 22;
    // Clips can only shrink until the state is restored, so without this pair the second frame
    // would be cut away by the first frame's clip.
    cairo_save(cr);
    cairo_rectangle(cr, 0, oy, 136, 22);
    cairo_clip(cr);
    RoundedRect(cr, 0.5, oy + 1.5, 135, 19, 9.5);
    VerticalGradient3(cr, oy, oy + 22, 0xff9a4a, 0xe0502a, 0x8e1c10, 0.55);
    cairo_fill_preserve(cr);
    // The stroke below clears the path, so a copy is kept to clip the light to the pill. The copy
    // belongs to this function and is destroyed after use.
    cairo_path_t* pill = cairo_copy_path(cr);
    SetRgb(cr, 0xffd890, 0.95);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // A band of light sweeps across the banner over the nine frames.
    cairo_append_path(cr, pill);
    cairo_clip(cr);
    cairo_path_destroy(pill);
    // The band reaches 18 pixels to either side of this. Frame 0 gives -30 and frame 8 gives 162,
    // both wholly outside the 136-pixel banner, so the loop restarts without a jump. Frame 4 gives
    // 66, close to the middle.
    const double sweep = -30 + frame * 24;
    cairo_pattern_t* shine = cairo_pattern_create_linear(sweep - 18, 0, sweep + 18, 0);
    cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(shine, 0.5, 1, 1, 0.9, 0.55);
    cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0);
    cairo_set_source(cr, shine);
    cairo_paint(cr);
    cairo_pattern_destroy(shine);
    cairo_restore(cr);

    TextStyle text;
    text.family = "WenQuanYi Zen Hei";
    text.pixels = 12;
    text.colour = 0xffffff;
    text.outlineWidth = 1;
    text.outline = 0x5a0c04;
    text.outlineAlpha = 0.8;
    // The call to action pulses with the sweep.
    text.glowRadius = 3;
    text.glow = 0xfff0a0;
    // The sine runs over half a wave: alpha is 0.35 in frames 0 and 8 and peaks at 0.85 in frame
    // 4.
    text.glowAlpha = 0.35 + 0.5 * std::sin(frame * M_PI / 8);
    TextCentred(cr, "试玩账号 点击激活", text, 68, oy + 11);
  }
}

}  // namespace

void DrawGameImages(ImageSink& sink) {
  sink.Make(107, Background);
  sink.Make(103, [](cairo_t* cr) { CaptionButton(cr, Glyph::kClose); });
  sink.Make(111, [](cairo_t* cr) { CaptionButton(cr, Glyph::kMinimize); });
  sink.Make(110, [](cairo_t* cr) { CaptionButton(cr, Glyph::kMaximize); });
  sink.Make(114, [](cairo_t* cr) { CaptionButton(cr, Glyph::kRestore); });
  sink.Make(113, [](cairo_t* cr) { LabelButton(cr, 65, "选服", Look::kSteel); });
  sink.Make(106, [](cairo_t* cr) { LabelButton(cr, 65, "老板键", Look::kSteel); });
  sink.Make(101, [](cairo_t* cr) { LabelButton(cr, 75, "清除缓存", Look::kSteel); });
  // The busy indicator turns in the left 22 pixels of this one.
  sink.Make(102, [](cairo_t* cr) { LabelButton(cr, 75, "正在清理", Look::kSteel, 22); });
  // The zero centres the label on the whole button before the icon shifts it.
  sink.Make(160, [](cairo_t* cr) { LabelButton(cr, 75, "扫码支付", Look::kCrimson, 0, QrIcon); });
  sink.Make(151, [](cairo_t* cr) { Vip(cr, true); });
  sink.Make(152, [](cairo_t* cr) { Vip(cr, false); });
  sink.Make(108, Logo);
  sink.Make(115, Busy);
  sink.Make(128, TrialBanner);
}

}  // namespace skingen
