// The custom-drawn dialogs (boss key, settings) and the chat window's title bar.
#include <cmath>

#include "res/skingen/Images.h"
#include "res/skingen/Paint.h"

namespace skingen {
namespace {

// Paints small interface pictures with cairo and hands them to an ImageSink under fixed ids. The
// two Draw functions at the end pass painters to sink.Make, which supplies a transparent surface
// and the context to draw on. The painters use fixed pixel coordinates, so these must agree with
// the size of the surface made for their id. Where a picture has several states, its frames sit in
// one surface at a fixed step. The context is the shared state: a painter builds a path, sets a
// colour or gradient, then fills or strokes, and later shapes cover earlier ones.
void Cross(cairo_t* cr, double cx, double cy, double half, double width, uint32_t rgb) {
  cairo_new_path(cr);
  cairo_move_to(cr, cx - half, cy - half);
  cairo_line_to(cr, cx + half, cy + half);
  cairo_move_to(cr, cx + half, cy - half);
  cairo_line_to(cr, cx - half, cy + half);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetRgb(cr, rgb);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void BossKeyBackground(cairo_t* cr) {
  const double w = 355, h = 169;
  VerticalGradient3(cr, 0, h, 0x26315a, 0x19213e, 0x0f1428, 0.45);
  cairo_paint(cr);
  // Title strip.
  VerticalGradient(cr, 0, 26, 0x3a4878, 0x1e2646);
  cairo_rectangle(cr, 0, 0, w, 26);
  cairo_fill(cr);
  SetRgb(cr, colour::kGold, 0.8);
  cairo_rectangle(cr, 0, 26, w, 1);
  cairo_fill(cr);
  // A key before the title.
  cairo_arc(cr, 17, 13, 4.2, 0, 2 * M_PI);
  // Moving to a new point starts a separate subpath, so the one stroke below draws the ring, the
  // shaft and two teeth, 4 and 3 pixels long, with no line joining them.
  cairo_move_to(cr, 21, 13);
  cairo_line_to(cr, 31, 13);
  cairo_move_to(cr, 27, 13);
  cairo_line_to(cr, 27, 17);
  cairo_move_to(cr, 30, 13);
  cairo_line_to(cr, 30, 16);
  SetRgb(cr, colour::kGoldLight);
  cairo_set_line_width(cr, 1.8);
  cairo_stroke(cr);
  TextStyle title;
  title.family = "WenQuanYi Zen Hei";
  title.pixels = 13;
  title.colour = colour::kGoldLight;
  TextAt(cr, "老板键设置", title, 38, 5);
  // Border.
  cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
  SetRgb(cr, colour::kGold, 0.9);
  // A 1-wide line centred on a half pixel fills exactly one pixel row: the bottom edge lies at 0.5
  // + 168 = 168.5 and covers row 168, the last one.
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // This dark line hugs the border from inside. Its top at 27.5 falls just below the gold rule in
  // row 26, and its bottom at 27.5 + 140 = 167.5 just above the border.
  cairo_rectangle(cr, 1.5, 27.5, w - 3, h - 29);
  SetRgb(cr, 0x000000, 0.35);
  cairo_stroke(cr);
  // A sunken slot framing the key field (the field itself is a control over 134..225, 72..94).
  cairo_rectangle(cr, 132.5, 70.5, 94, 25);
  SetRgb(cr, 0x080b16);
  // Preserving the path lets the stroke outline the same slot; a plain fill would clear it.
  cairo_fill_preserve(cr);
  SetRgb(cr, colour::kGoldDark);
  cairo_stroke(cr);
  // Separator and the hint below.
  cairo_pattern_t* rule = cairo_pattern_create_linear(24, 0, w - 24, 0);
  // The three stops share one colour and differ only in alpha, so the rule fades out towards both
  // ends.
  cairo_pattern_add_color_stop_rgba(rule, 0, 0.8, 0.64, 0.3, 0);
  cairo_pattern_add_color_stop_rgba(rule, 0.5, 0.8, 0.64, 0.3, 0.7);
  cairo_pattern_add_color_stop_rgba(rule, 1, 0.8, 0.64, 0.3, 0);
  cairo_set_source(cr, rule);
  cairo_rectangle(cr, 24, 112, w - 48, 1);
  cairo_fill(cr);
  // The context holds its own reference to the pattern set as source, so this gives up only the
  // local one.
  cairo_pattern_destroy(rule);
  TextStyle hint;
  hint.pixels = 12;
  hint.colour = 0xb4bcd4;
  TextBlock(cr,
            "在输入框中按下想用的按键或组合键，点击确定即可生效。游戏中按下老板键可立即隐藏或显示游"
            "戏窗口。",
            hint, 30, 122, w - 60, 4);
}

// A small close cross: 3 frames of size × size stacked (normal, hover, pressed).
void SmallClose(cairo_t* cr, int size, uint32_t normal) {
  for (int frame = 0; frame < 3; ++frame) {
    const double oy = frame * size;
    // The normal frame gets no backing and stays transparent around its cross.
    if (frame > 0) {
      cairo_rectangle(cr, 0, oy, size, size);
      SetRgb(cr, frame == 1 ? 0xd8402c : 0x8a1e14);
      cairo_fill(cr);
    }
    // For size 11 the last frame starts at 22, which puts the cross at (5.5, 27.5) with arms
    // reaching 11 × 0.26 = 2.86 each way.
    Cross(cr, size / 2.0, oy + size / 2.0, size * 0.26, size >= 11 ? 1.6 : 1.4,
          frame == 0 ? normal : 0xffffff);
  }
}

void OkButton(cairo_t* cr) {
  for (int frame = 0; frame < 2; ++frame) {
    const bool hover = frame == 1;
    const double oy = frame * 21;
    RoundedRect(cr, 0.5, oy + 0.5, 59, 20, 3.5);
    // Gradients use surface coordinates, so the span moves down with the frame to give both frames
    // their full range of shading.
    VerticalGradient3(cr, oy, oy + 21, hover ? 0xffe9a8 : 0xf2cd72, hover ? 0xf0b848 : 0xd49a38,
                      hover ? 0xc07a1c : 0x9a6418, 0.5);
    cairo_fill_preserve(cr);
    SetRgb(cr, hover ? 0x8a5a12 : 0x6e4a10);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    RoundedRect(cr, 2, oy + 2, 56, 7, 3);
    SetRgb(cr, 0xffffff, hover ? 0.35 : 0.22);
    cairo_fill(cr);
    TextStyle text;
    text.pixels = 12;
    text.colour = 0x3a2204;
    text.letterSpacing = 2;
    TextCentred(cr, "确定", text, 30, oy + 10.5);
  }
}

void CancelButton(cairo_t* cr) {
  for (int frame = 0; frame < 2; ++frame) {
    const bool hover = frame == 1;
    const double oy = frame * 24;
    RoundedRect(cr, 0.5, oy + 0.5, 69, 23, 3.5);
    VerticalGradient(cr, oy, oy + 24, hover ? 0xffffff : 0xf6f7f8, hover ? 0xe2e9f0 : 0xd9dde1);
    cairo_fill_preserve(cr);
    SetRgb(cr, hover ? 0x6c8fb8 : 0xa4abb3);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    TextStyle text;
    text.pixels = 12;
    text.colour = 0x3a3f36;
    text.letterSpacing = 2;
    TextCentred(cr, "取消", text, 35, oy + 12);
  }
}

void SettingsFrame(cairo_t* cr) {
  const double w = 340, h = 188;
  // Border colour everywhere first: the side and bottom slices are cut from it.
  SetRgb(cr, 0x1a2240);
  cairo_paint(cr);
  VerticalGradient3(cr, 0, 33, 0x3a4878, 0x222c50, 0x161c36, 0.6);
  cairo_rectangle(cr, 0, 0, w, 33);
  cairo_fill(cr);
  SetRgb(cr, colour::kGold, 0.85);
  cairo_rectangle(cr, 0, 32, w, 1);
  cairo_fill(cr);
  SetRgb(cr, 0xfafafa);
  // The light body leaves 2 pixels of the base colour at the left, right and bottom: it ends at 33
  // + 153 = 186 of 188 rows.
  cairo_rectangle(cr, 2, 33, w - 4, h - 35);
  cairo_fill(cr);
  // The notice symbol before the title: a gold disc with an exclamation mark.
  cairo_arc(cr, 16, 13.5, 8, 0, 2 * M_PI);
  VerticalGradient(cr, 5, 22, colour::kGoldLight, 0xb8862c);
  cairo_fill_preserve(cr);
  SetRgb(cr, 0x5a3a0c);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  SetRgb(cr, 0x2a1804);
  RoundedRect(cr, 14.8, 8, 2.4, 7, 1.2);
  cairo_fill(cr);
  cairo_arc(cr, 16, 18.2, 1.4, 0, 2 * M_PI);
  cairo_fill(cr);
}

void OptionMark(cairo_t* cr) {
  for (int frame = 0; frame < 2; ++frame) {
    const double ox = frame * 12;
    RoundedRect(cr, ox + 0.5, 0.5, 11, 11, 2.5);
    if (frame == 0) {
      VerticalGradient(cr, 0, 12, 0xffffff, 0xe8ebef);
      cairo_fill_preserve(cr);
      SetRgb(cr, 0x8e98a6);
    } else {
      VerticalGradient(cr, 0, 12, 0x4a5e98, 0x222e58);
      cairo_fill_preserve(cr);
      SetRgb(cr, 0x18203e);
    }
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (frame == 1) {
      cairo_move_to(cr, ox + 2.8, 6.2);
      cairo_line_to(cr, ox + 5.0, 8.6);
      cairo_line_to(cr, ox + 9.3, 3.4);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      SetRgb(cr, 0xffffff);
      cairo_set_line_width(cr, 1.8);
      cairo_stroke(cr);
    }
  }
}

void ChatTitleBar(cairo_t* cr) {
  // Stretched to the chat window: rows of one colour only.
  VerticalGradient3(cr, 0, 47, 0xfbfcfe, 0xe6edf5, 0xcdd8e6, 0.55);
  cairo_paint(cr);
  SetRgb(cr, 0xffffff);
  cairo_rectangle(cr, 0, 0, 818, 2);
  cairo_fill(cr);
  SetRgb(cr, colour::kGold, 0.9);
  cairo_rectangle(cr, 0, 44, 818, 1);
  cairo_fill(cr);
  SetRgb(cr, 0x98a8be);
  cairo_rectangle(cr, 0, 45, 818, 2);
  cairo_fill(cr);
}

void ChatClose(cairo_t* cr) {
  for (int frame = 0; frame < 3; ++frame) {
    const double oy = frame * 20;
    if (frame > 0) {
      // The backing is 18 high in a 20-pixel step, so a transparent row separates it from the
      // frame's edge above and below.
      RoundedRect(cr, 4, oy + 1, 32, 18, 3);
      SetRgb(cr, frame == 1 ? 0xe0483a : 0xa8261c);
      cairo_fill(cr);
    }
    Cross(cr, 20, oy + 10, 4.2, 1.7, frame == 0 ? 0x4a5262 : 0xffffff);
  }
}

void ChatIcon(cairo_t* cr) {
  // A speech bubble with a headset's band over it, drawn for 39 × 47 and shown at 22 × 26.
  RoundedRect(cr, 3, 12, 33, 24, 7);
  cairo_move_to(cr, 10, 34);
  cairo_line_to(cr, 7, 44);
  cairo_line_to(cr, 19, 35);
  cairo_close_path(cr);
  VerticalGradient(cr, 12, 44, 0x4e68b0, 0x1e2a58);
  cairo_fill_preserve(cr);
  SetRgb(cr, colour::kGold);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  for (int i = 0; i < 3; ++i) {
    cairo_arc(cr, 12 + i * 7.5, 24, 2.6, 0, 2 * M_PI);
    SetRgb(cr, 0xffffff);
    cairo_fill(cr);
  }
  // With y growing downwards, angles from 1.1π to 1.9π trace the upper part of the circle. The
  // ends fall near (6.2, 12.7) and (32.8, 12.7), where the ear pieces drawn next cover them.
  cairo_arc(cr, 19.5, 17, 14, M_PI * 1.1, M_PI * 1.9);
  SetRgb(cr, colour::kGoldLight);
  cairo_set_line_width(cr, 2.6);
  cairo_stroke(cr);
  for (int side = -1; side <= 1; side += 2) {
    RoundedRect(cr, 19.5 + side * 14 - 3, 9, 6, 9, 2.5);
    SetRgb(cr, colour::kGold);
    cairo_fill(cr);
  }
}

}  // namespace

// Painters that need more than a context are wrapped in lambdas, which lets one cross painter
// serve two sizes and colours.
void DrawDialogImages(ImageSink& sink) {
  sink.Make(130, BossKeyBackground);
  sink.Make(127, [](cairo_t* cr) { SmallClose(cr, 11, colour::kGoldLight); });
  sink.Make(129, OkButton);
  sink.Make(141, SettingsFrame);
  sink.Make(139, [](cairo_t* cr) { SmallClose(cr, 10, 0xe6eaf4); });
  sink.Make(138, OptionMark);
  sink.Make(137, CancelButton);
}

void DrawChatImages(ImageSink& sink) {
  sink.Make(154, ChatTitleBar);
  sink.Make(155, ChatClose);
  sink.Make(156, ChatIcon);
}

}  // namespace skingen
