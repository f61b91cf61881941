/*
 * Works out the game window's geometry and pointer targets from plain numbers, without touching a
 * window. LayoutCaption, PlaceTrialBanner and PlaceVipButton fill the rectangles of one
 * GameCaption from its width, so width must be set first and the three run again when it changes.
 * FindPointerTarget, HoverRefreshRects and ButtonRect then read those rectangles. The resize
 * border is separate: BorderHitTest turns a point into a hit code, which CursorForHit and
 * SizeCommandForHit translate.
 */
#include "ui/game/GameCaption.h"

#include "ui/skin/SkinCatalogue.h"

// Each axis is decided alone: a 1366 x 768 screen gives 1300 x 688.
SIZE GameWindowSize(SIZE screen) {
  return {screen.cx >= kGameWindowWidth ? kGameWindowWidth : screen.cx,
          screen.cy >= kGameWindowHeight ? kGameWindowHeight : screen.cy - 80};
}

RECT GameWindowPlacement(SIZE screen, SIZE window) {
  const int x = (screen.cx - window.cx) / 2;
  // For that 1300 x 688 window on 1366 x 768, x is 33 and y is (768 - 37 - 688) / 2 = 21.
  const int y = (screen.cy - 37 - window.cy) / 2;
  return {x, y, x + window.cx, y + window.cy};
}

CaptionImageSizes DefaultCaptionImageSizes() {
  auto size = [](int id) {
    const std::optional<SkinImageInfo> info = skin::FindSkinImageInfo(id);
    return info ? SIZE{info->width, info->height} : SIZE{};
  };
  // The order must match the fields of CaptionImageSizes; all are SIZE, so a swap would still
  // compile.
  return {size(skin::kGamePay),     size(skin::kGameSelectServer), size(skin::kGameClearCache),
          size(skin::kGameBossKey), size(skin::kGameMinimize),     size(skin::kGameMaximize),
          size(skin::kGameClose)};
}

// Only the pay button is anchored to the width; each later button starts at the right edge of the
// one before plus a gap, so a wider image pushes the rest right. A 0 x 0 image leaves a button of
// no width, but its gap stays.
void GameCaption::LayoutCaption(const CaptionImageSizes& images) {
  const int w = width;
  // Vertical strips hold two frames (normal, hover), horizontal ones three (with pressed).
  payButton = {w - 391, 9, w - 391 + images.pay.cx, 9 + images.pay.cy / 2};
  const int left2 = payButton.right + 5;
  selectServerButton = {left2, 9, left2 + images.selectServer.cx, 9 + images.selectServer.cy / 2};
  const int left3 = selectServerButton.right + 5;
  // The bottom comes from the select-server button, so this image's own height is not used; the
  // same holds for the boss key.
  clearCacheButton = {left3, 9, left3 + images.clearCache.cx, selectServerButton.bottom};
  const int left4 = clearCacheButton.right + 5;
  bossKeyButton = {left4, 9, left4 + images.bossKey.cx, selectServerButton.bottom};
  const int left5 = bossKeyButton.right + 8;
  minimizeButton = {left5, 7, left5 + images.minimize.cx / 3, 7 + images.minimize.cy};
  const int left6 = minimizeButton.right + 3;
  maximizeButton = {left6, 7, left6 + images.maximize.cx / 3, minimizeButton.bottom};
  const int left7 = maximizeButton.right + 3;
  closeButton = {left7, 7, left7 + images.close.cx / 3, minimizeButton.bottom};
  // A left of 0 stands for "not placed". Otherwise dragArea.right keeps the value the banner or
  // VIP button gave it, even if width has changed since.
  if (vipButton.left == 0 && trialBanner.left == 0) dragArea.right = payButton.left - 5;
  dragArea.left = 0;
  dragArea.top = 0;
  dragArea.bottom = kCaptionHeight;
}

// At width 1300 the banner spans 768 to 904, five pixels short of the pay button at 909. The bound
// case leaves dragArea.right as it was.
void GameCaption::PlaceTrialBanner(bool accountBound) {
  if (!accountBound) {
    trialBanner = {width - 532, 9, width - 396, 31};
    dragArea.right = width - 537;
  } else {
    trialBanner = {0, 0, 0, 0};
  }
}

// Call after PlaceTrialBanner, whose result it reads and whose dragArea.right it overwrites. At
// width 1300 the button starts at 688 beside the banner, or at 829 without it.
void GameCaption::PlaceVipButton() {
  const int left = trialBanner.Width() > 0 ? width - 612 : width - 471;
  vipButton = {left, 9, left + 75, 31};
  dragArea.right = left - 5;
}

const RECT& GameCaption::ButtonRect(int id) const {
  // Static, because the function returns a reference that must outlive the call for unknown ids.
  static const RECT kNone{};
  switch (id) {
    case kSelectServerButton:
      return selectServerButton;
    case kClearCacheButton:
      return clearCacheButton;
    case kBossKeyButton:
      return bossKeyButton;
    case kMinimizeButton:
      return minimizeButton;
    case kMaximizeButton:
      return maximizeButton;
    case kCloseButton:
      return closeButton;
    case kVipButton:
      return vipButton;
    case kPayButton:
      return payButton;
    default:
      return kNone;
  }
}

PointerTarget FindPointerTarget(const GameCaption& c, POINT p, bool serviceReceived,
                                bool vipBlinking, bool accountBound) {
  PointerTarget t;
  if (c.selectServerButton.Contains(p)) {
    t.hoverId = kSelectServerButton;
    t.hideTip = true;
  } else if (c.clearCacheButton.Contains(p)) {
    t.hoverId = kClearCacheButton;
    t.hideTip = true;
  } else if (c.bossKeyButton.Contains(p)) {
    t.hoverId = kBossKeyButton;
    t.showTip = true;
  } else if (c.minimizeButton.Contains(p)) {
    t.hoverId = kMinimizeButton;
  } else if (c.maximizeButton.Contains(p)) {
    t.hoverId = kMaximizeButton;
    t.hideTip = true;
  } else if (c.closeButton.Contains(p)) {
    t.hoverId = kCloseButton;
    t.hideTip = true;
  } else if (c.vipButton.Contains(p) && serviceReceived && !vipBlinking) {
    // A blinking VIP button gets no hover, yet OnLButtonDown tests the rectangle itself and still
    // opens the chat.
    t.hoverId = kVipButton;
  } else if (c.trialBanner.Contains(p) && !accountBound) {
    t.overBanner = true;
  } else if (c.payButton.Contains(p)) {
    t.hoverId = kPayButton;
  }
  return t;
}

std::vector<RECT> HoverRefreshRects(const GameCaption& c, bool clearingCache) {
  std::vector<RECT> out = {c.selectServerButton, c.bossKeyButton, c.minimizeButton,
                           c.maximizeButton,     c.closeButton,   c.vipButton,
                           c.payButton};
  const RECT& b = c.clearCacheButton;
  if (!clearingCache) {
    out.push_back(b);
  } else {
    // The strips spare the block from left + 5 to left + 22, two pixels in from top and bottom.
    out.push_back({b.left + 22, b.top, b.right, b.bottom});
    out.push_back({b.left, b.top, b.left + 5, b.bottom});
    out.push_back({b.left, b.top, b.left + 22, b.top + 2});
    out.push_back({b.left, b.bottom - 2, b.left + 22, b.bottom});
  }
  return out;
}

// Only right and bottom are read, so the rectangle must start at 0, 0 as a client rectangle does.
std::array<RECT, 8> BorderZones(const RECT& client) {
  const int r = client.right, b = client.bottom;
  return {{
      {-3, -3, r, 4},               // top
      {-3, -3, 3, b},               // left
      {r - 3, -3, r, b},            // right
      {-3, b - 3, r, b},            // bottom
      {-3, -3, 3, 3},               // top-left
      {r - 3, -3, r + 2, 3},        // top-right
      {-3, b - 3, 3, b + 2},        // bottom-left
      {r - 3, b - 3, r + 2, b + 2}  // bottom-right
  }};
}

// In a 1300 x 820 client, (1298, 2) lies in the top, right and top-right zones and yields
// HTTOPRIGHT.
int BorderHitTest(const RECT& client, POINT p) {
  const std::array<RECT, 8> z = BorderZones(client);
  // These index the array from BorderZones, so both orders must change together.
  enum { kTop, kLeft, kRight, kBottom, kTopLeft, kTopRight, kBottomLeft, kBottomRight };
  // Corners first, so they win over the edges they overlap.
  const std::pair<int, int> order[] = {
      {kBottomLeft, HTBOTTOMLEFT},   {kTopLeft, HTTOPLEFT}, {kTopRight, HTTOPRIGHT},
      {kBottomRight, HTBOTTOMRIGHT}, {kLeft, HTLEFT},       {kTop, HTTOP},
      {kBottom, HTBOTTOM},           {kRight, HTRIGHT}};
  for (const auto& [zone, hit] : order) {
    if (z[static_cast<size_t>(zone)].Contains(p)) return hit;
  }
  return HTCLIENT;
}

platform::Cursor CursorForHit(int hitCode) {
  switch (hitCode) {
    case HTTOP:
    case HTBOTTOM:
      return platform::Cursor::kSizeNS;
    case HTLEFT:
    case HTRIGHT:
      return platform::Cursor::kSizeWE;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return platform::Cursor::kSizeNWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return platform::Cursor::kSizeNESW;
    default:
      return platform::Cursor::kArrow;
  }
}

// SC_SIZE is 0xF000, and the low digit names the edge or corner to drag.
std::optional<UINT> SizeCommandForHit(int hitCode) {
  switch (hitCode) {
    case HTLEFT:
      return 0xF001;
    case HTRIGHT:
      return 0xF002;
    case HTTOP:
      return 0xF003;
    case HTTOPLEFT:
      return 0xF004;
    case HTTOPRIGHT:
      return 0xF005;
    case HTBOTTOM:
      return 0xF006;
    case HTBOTTOMLEFT:
      return 0xF007;
    case HTBOTTOMRIGHT:
      return 0xF008;
    default:
      return std::nullopt;
  }
}

LoadGameRewrite RewriteLoadGame(std::string_view url) {
  if (url.find("client://loadgame") == std::string_view::npos) return {};
  const size_t http = url.find("http:");
  if (http == std::string_view::npos) return {LoadGameRewrite::kCancel, ""};
  // A target equal to the address (an http address carrying the loader address in its query)
  // is where the navigation is going already.
  if (http == 0) return {};
  // Copied into a string because url is only a view, while the caller keeps the target until a
  // posted message is handled.
  return {LoadGameRewrite::kNavigate, std::string(url.substr(http))};
}

std::string GameCaptionTitle(std::string_view serverName) {
  return "FerrinAurvane--" + std::string(serverName) + "(F9刷新)";
}
