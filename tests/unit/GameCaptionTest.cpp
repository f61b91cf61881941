// The game window's plain rules: size and placement on a screen, the caption layout for a width,
// the resize zones, the pointer table, the hover repaint and the loader-address rewrite.
#include <gtest/gtest.h>

#include "ui/game/GameCaption.h"

namespace {

// The expected corners come from a 1300 x 820 window. A narrower screen gives its full width, and
// one lower than 820 gives its height less 80. The left edge halves the spare width: (1920 - 1300)
// / 2 = 310. The top halves what is left after the window and 37 more: (1080 - 820 - 37) / 2 =
// 111.
TEST(GameWindowSizeTest, FitsTheScreenAndCentresAboveTheTaskbar) {
  const struct {
    SIZE screen;
    RECT placed;
  } cases[] = {
      {{1920, 1080}, {310, 111, 1610, 931}}, {{1280, 800}, {0, 21, 1280, 741}},
      {{1920, 819}, {310, 21, 1610, 760}},  // 819 - 80 = 739 high
      {{1300, 820}, {0, -18, 1300, 802}},   // -37 / 2 truncates toward zero
      {{1024, 768}, {0, 21, 1024, 709}},
  };
  for (const auto& c : cases) {
    // The placement is computed from the size just returned, so an error in either function shows
    // in the one rectangle compared.
    const SIZE size = GameWindowSize(c.screen);
    EXPECT_EQ(GameWindowPlacement(c.screen, size), c.placed) << c.screen.cx << "x" << c.screen.cy;
  }
}

// The width comes first because positions are measured from the right edge. The banner and VIP
// button are placed before LayoutCaption, whose drag area must end left of them. A VIP button that
// is not placed keeps its empty rectangle.
GameCaption Layout(int w, bool bound, bool vip) {
  GameCaption c;
  c.width = w;
  c.PlaceTrialBanner(bound);
  if (vip) c.PlaceVipButton();
  c.LayoutCaption(DefaultCaptionImageSizes());
  return c;
}

TEST(GameCaptionLayoutTest, ButtonsHangFromTheRightEdgeAtAnyWidth) {
  for (int w : {1050, 1300, 1920, 2560}) {
    for (bool bound : {false, true}) {
      for (bool vip : {false, true}) {
        const GameCaption c = Layout(w, bound, vip);
        SCOPED_TRACE(testing::Message() << w << " bound " << bound << " vip " << vip);
        // Read from the right, the three 25-pixel window buttons have a margin of 7 and gaps of 3.
        // Then come a gap of 8 and the four wider buttons, 5 apart, which puts the pay button's
        // left edge at w - 391.
        EXPECT_EQ(c.payButton, (RECT{w - 391, 9, w - 316, 31}));
        EXPECT_EQ(c.selectServerButton, (RECT{w - 311, 9, w - 246, 31}));
        EXPECT_EQ(c.clearCacheButton, (RECT{w - 241, 9, w - 166, 31}));
        EXPECT_EQ(c.bossKeyButton, (RECT{w - 161, 9, w - 96, 31}));
        EXPECT_EQ(c.minimizeButton, (RECT{w - 88, 7, w - 63, 32}));
        EXPECT_EQ(c.maximizeButton, (RECT{w - 60, 7, w - 35, 32}));
        EXPECT_EQ(c.closeButton, (RECT{w - 32, 7, w - 7, 32}));
        EXPECT_EQ(c.trialBanner, (bound ? RECT{} : RECT{w - 532, 9, w - 396, 31}));
        // The 75-pixel VIP button sits 5 left of its neighbour. That is the pay button when bound,
        // 391 + 5 + 75 = 471, and otherwise the banner, 532 + 5 + 75 = 612.
        const int vipLeft = !vip ? 0 : bound ? w - 471 : w - 612;
        EXPECT_EQ(c.vipButton, (vip ? RECT{vipLeft, 9, vipLeft + 75, 31} : RECT{}));
        // Dragging stops 5 pixels before the leftmost item present, so a press on a button or the
        // banner does not land in the drag area.
        const int dragRight = vip ? vipLeft - 5 : bound ? w - 396 : w - 537;
        EXPECT_EQ(c.dragArea, (RECT{0, 0, dragRight, 30}));
      }
    }
  }
}

// The row still starts at 1300 - 391 = 909, whatever the image sizes. With zero widths only the
// gaps add up, so the close button lands at 909 + 29 = 938, and the drag area ends at 909 - 5 =
// 904.
TEST(GameCaptionLayoutTest, MissingImagesCountAsEmpty) {
  GameCaption c;
  c.width = 1300;
  c.PlaceTrialBanner(true);
  c.LayoutCaption(CaptionImageSizes{});
  EXPECT_EQ(c.payButton, (RECT{909, 9, 909, 9}));
  EXPECT_EQ(c.closeButton, (RECT{909 + 5 * 3 + 8 + 6, 7, 909 + 5 * 3 + 8 + 6, 7}));
  EXPECT_EQ(c.dragArea.right, 904);
}

// Corners win over sides: (0, 0) lies in both the left and the top band, yet gives HTTOPLEFT. The
// left, right and bottom bands are three pixels deep, so x = 2 and x = 1297 hit while 3 and 1296
// do not.
TEST(GameBorderTest, ZonesHitCodesAndCursors) {
  const RECT client{0, 0, 1300, 820};
  const struct {
    POINT p;
    int hit;
    platform::Cursor cursor;
  } cases[] = {
      {{0, 0}, HTTOPLEFT, platform::Cursor::kSizeNWSE},
      {{1299, 0}, HTTOPRIGHT, platform::Cursor::kSizeNESW},
      {{0, 819}, HTBOTTOMLEFT, platform::Cursor::kSizeNESW},
      {{1299, 819}, HTBOTTOMRIGHT, platform::Cursor::kSizeNWSE},
      {{650, 3}, HTTOP, platform::Cursor::kSizeNS},  // the top band is four pixels deep
      {{650, 4}, HTCLIENT, platform::Cursor::kArrow},
      {{2, 3}, HTLEFT, platform::Cursor::kSizeWE},  // left is tested before top
      {{2, 400}, HTLEFT, platform::Cursor::kSizeWE},
      {{3, 400}, HTCLIENT, platform::Cursor::kArrow},
      {{1297, 400}, HTRIGHT, platform::Cursor::kSizeWE},
      {{1296, 400}, HTCLIENT, platform::Cursor::kArrow},
      {{650, 817}, HTBOTTOM, platform::Cursor::kSizeNS},
      {{650, 816}, HTCLIENT, platform::Cursor::kArrow},
      {{1300, 400}, HTCLIENT, platform::Cursor::kArrow},  // right edges are outside
  };
  for (const auto& c : cases) {
    const int hit = BorderHitTest(client, c.p);
    EXPECT_EQ(hit, c.hit) << c.p.x << "," << c.p.y;
    EXPECT_EQ(CursorForHit(hit), c.cursor) << c.p.x << "," << c.p.y;
  }
  // Windows numbers the border codes from HTLEFT = 10 to HTBOTTOMRIGHT = 17, and the command is
  // 0xF000 plus the code less 9. HTTOP, 12, thus gives 0xF003.
  EXPECT_EQ(SizeCommandForHit(HTLEFT), 0xF001u);
  EXPECT_EQ(SizeCommandForHit(HTBOTTOMRIGHT), 0xF008u);
  EXPECT_EQ(SizeCommandForHit(HTTOP), 0xF003u);
  // A hit that is no border gives a result that tests false, so a caller has to check it before
  // using it as a command.
  EXPECT_FALSE(SizeCommandForHit(HTCLIENT));
}

TEST(GamePointerTableTest, FirstMatchWithItsConditions) {
  // Unbound, so that the banner has an area to point at further down.
  GameCaption c = Layout(1300, false, true);
  // Move the VIP button over the pay button to see which row wins.
  const POINT inPay{c.payButton.left + 1, 20};
  c.vipButton = c.payButton;
  // The VIP row comes before the pay row but matches only with the first flag set and the second
  // clear. Otherwise the search goes on to the pay button under the same point.
  EXPECT_EQ(FindPointerTarget(c, inPay, true, false, false).hoverId, kVipButton);
  EXPECT_EQ(FindPointerTarget(c, inPay, false, false, false).hoverId, kPayButton);
  EXPECT_EQ(FindPointerTarget(c, inPay, true, true, false).hoverId, kPayButton);

  const POINT inBanner{c.trialBanner.left + 1, 20};
  // The banner answers only while the last flag is clear, even though its rectangle is still
  // there.
  EXPECT_TRUE(FindPointerTarget(c, inBanner, true, false, false).overBanner);
  EXPECT_FALSE(FindPointerTarget(c, inBanner, true, false, true).overBanner);

  // The point is the button's own top left corner, which counts as inside.
  const PointerTarget boss = FindPointerTarget(c, {c.bossKeyButton.left, 9}, false, false, true);
  EXPECT_EQ(boss.hoverId, kBossKeyButton);
  EXPECT_TRUE(boss.showTip);
  const PointerTarget min = FindPointerTarget(c, {c.minimizeButton.left, 7}, false, false, true);
  EXPECT_EQ(min.hoverId, kMinimizeButton);
  EXPECT_FALSE(min.showTip || min.hideTip);  // the minimise button leaves the tooltip alone
  EXPECT_TRUE(FindPointerTarget(c, {c.closeButton.left, 7}, false, false, true).hideTip);
  EXPECT_EQ(FindPointerTarget(c, {10, 10}, false, false, true).hoverId, kNoButton);
}

TEST(GameHoverRefreshTest, ClearingLeavesTheBusyIndicatorAlone) {
  const GameCaption c = Layout(1300, true, false);
  const RECT& b = c.clearCacheButton;
  std::vector<RECT> idle = HoverRefreshRects(c, false);
  // The size is asserted before back() and end() - 4 are used, since both need enough elements.
  // When busy, one rectangle gives way to four strips: 8 - 1 + 4 = 11.
  ASSERT_EQ(idle.size(), 8u);
  EXPECT_EQ(idle.back(), b);
  std::vector<RECT> busy = HoverRefreshRects(c, true);
  ASSERT_EQ(busy.size(), 11u);
  const std::vector<RECT> strips(busy.end() - 4, busy.end());
  // Together the strips cover the button except for columns left + 5 to left + 21 in rows top + 2
  // to top + 19, the button being 22 high.
  EXPECT_EQ(strips, (std::vector<RECT>{{b.left + 22, b.top, b.right, b.bottom},
                                       {b.left, b.top, b.left + 5, b.bottom},
                                       {b.left, b.top, b.left + 22, b.top + 2},
                                       {b.left, b.bottom - 2, b.left + 22, b.bottom}}));
  // The indicator's 16 x 16 square at (left + 4, top + 4) lies in none of them.
  for (const RECT& r : strips) {
    for (int x = b.left + 5; x < b.left + 20; ++x) {
      for (int y = b.top + 4; y < b.top + 20; ++y) EXPECT_FALSE(r.Contains({x, y}));
    }
  }
}

// The marker may stand anywhere in the address, and the target runs from the first "http:" to the
// end. A marker without "http:" cancels. An "http:" at the very start would give the same address
// again, so that case is left alone.
TEST(LoadGameRewriteTest, RewritesToTheFirstHttpAddress) {
  using K = LoadGameRewrite::Kind;
  const struct {
    const char* url;
    K kind;
    const char* target;
  } cases[] = {
      {"client://loadgame?url=http://g.example/play/?s=3", K::kNavigate,
       "http://g.example/play/?s=3"},
      {"client://loadgamehttp://a/http://b/", K::kNavigate, "http://a/http://b/"},
      {"about:blank#client://loadgame|http://g/", K::kNavigate, "http://g/"},
      {"client://loadgame?url=https://g.example/", K::kCancel, ""},  // "https:" is not "http:"
      {"client://loadgame", K::kCancel, ""},
      {"CLIENT://LOADGAME?url=http://g/", K::kNone, ""},  // case matters
      {"http://g/?u=client://loadgame", K::kNone, ""},    // already going to its own target
      {"http://g.example/play/", K::kNone, ""},
      {"", K::kNone, ""},
  };
  for (const auto& c : cases) {
    const LoadGameRewrite r = RewriteLoadGame(c.url);
    EXPECT_EQ(r.kind, c.kind) << c.url;
    EXPECT_EQ(r.target, c.target) << c.url;
    // A target is strictly shorter than its address, so rewrites of rewrites end.
    if (r.kind == K::kNavigate) {
      EXPECT_LT(r.target.size(), std::string(c.url).size());
    }
  }
}

// The server name goes in unchanged between the "--" and the closing F9 hint.
TEST(GameCaptionTitleTest, NamesProductAndServer) {
  EXPECT_EQ(GameCaptionTitle("双线1服"), "FerrinAurvane--双线1服(F9刷新)");
}

}  // namespace
