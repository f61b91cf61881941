// The game window's caption and frame as plain rules: the window's size on a screen, the
// rectangles of the caption's buttons for a width, the resize zones along the edges and their
// hit codes and cursors, which button the pointer is over, and the rewrite of the in-page loader
// address. The window applies them; tests feed them numbers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Backend.h"
#include "platform/Win.h"

// The caption's buttons, numbered as the hover ids: 0 is none.
enum GameButton : int {
  kNoButton = 0,
  kSelectServerButton = 1,
  kClearCacheButton = 2,
  kBossKeyButton = 3,
  kMinimizeButton = 4,
  kMaximizeButton = 5,
  kCloseButton = 6,
  kVipButton = 7,
  kPayButton = 8,
};
inline constexpr int kGameButtonCount = 9;  // slots 1 to 8 are used

inline constexpr int kGameWindowWidth = 1300;
inline constexpr int kGameWindowHeight = 820;
inline constexpr int kGameMinTrackWidth = 1050;
inline constexpr int kGameMinTrackHeight = 700;
inline constexpr int kCaptionHeight = 30;

// The window's size on a screen: 1300 x 820 where that fits, else the screen width, and the
// screen height less 80 for the taskbar.
SIZE GameWindowSize(SIZE screen);
// The window's rectangle when it opens: centred, with 37 pixels of the height kept for the
// taskbar (integer division, toward zero).
RECT GameWindowPlacement(SIZE screen, SIZE window);

// The sizes of the images the buttons are cut from (0 x 0 for a missing one).
struct CaptionImageSizes {
  SIZE pay, selectServer, clearCache, bossKey, minimize, maximize, close;
};
// The sizes of the skin the program carries.
CaptionImageSizes DefaultCaptionImageSizes();

// The caption's rectangles and the buttons' states (0 normal, 1 hover, 2 pressed).
struct GameCaption {
  int width = 0;
  int height = 0;
  RECT closeButton, minimizeButton, selectServerButton, bossKeyButton, maximizeButton, dragArea,
      trialBanner, vipButton, payButton, clearCacheButton;
  std::array<int, kGameButtonCount> buttonState{};
  int hoverId = kNoButton;

  // Lays the buttons out from the right edge of `width`; the drag area ends before the pay
  // button unless the banner or the VIP button placed it.
  void LayoutCaption(const CaptionImageSizes& images);
  // The trial banner while the account is not bound (it takes the drag area's right end), else
  // no banner.
  void PlaceTrialBanner(bool accountBound);
  // The VIP button left of the banner when the banner is shown, else left of the pay button.
  void PlaceVipButton();
  // The rectangle of a button, by hover id.
  const RECT& ButtonRect(int id) const;
};

// What the pointer is over, in the caption's order of precedence.
struct PointerTarget {
  int hoverId = kNoButton;  // the button to hover, or 0
  bool overBanner = false;  // over the trial banner: nothing at all happens
  bool showTip = false;     // the boss-key button shows its tooltip
  bool hideTip = false;     // these buttons hide it
};
PointerTarget FindPointerTarget(const GameCaption& caption, POINT p, bool serviceReceived,
                                bool vipBlinking, bool accountBound);

// The rectangles a hover change repaints. While a cache clearing runs, the busy indicator's
// corner of the clear-cache button is left alone and only four strips around it are repainted.
std::vector<RECT> HoverRefreshRects(const GameCaption& caption, bool clearingCache);

// The eight resize zones of a client rectangle, in the order top, left, right, bottom, top-left,
// top-right, bottom-left, bottom-right.
std::array<RECT, 8> BorderZones(const RECT& client);
// The hit code of a client point: a border code, or HTCLIENT when the point is in no zone.
int BorderHitTest(const RECT& client, POINT p);
platform::Cursor CursorForHit(int hitCode);
// The SC_SIZE command that resizes by an edge's hit code, or nothing for other codes.
std::optional<UINT> SizeCommandForHit(int hitCode);

// The in-page loader address: an address containing "client://loadgame" asks for the http
// address inside it, from its first "http:" to the end.
struct LoadGameRewrite {
  enum Kind { kNone, kNavigate, kCancel } kind = kNone;
  std::string target;
};
// kNone: not a loader address, or one whose target is the address itself (navigating there
// again would raise the same request without end). kCancel: a loader address with no http
// address in it, which has nowhere to go. kNavigate: go to `target`.
LoadGameRewrite RewriteLoadGame(std::string_view url);

// "FerrinAurvane--<server>(F9刷新)".
std::string GameCaptionTitle(std::string_view serverName);
