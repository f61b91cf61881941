// The Win32 window backend under a real message loop: wake-ups from other threads, the core's
// timers, per-pixel-alpha and painted windows on screen, the edges the system sizes a window
// by, and the desktop's close reaching the window as a request it may refuse.
#include <gtest/gtest.h>

#include <cairo.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Platform.h"
#include "platform/Resources.h"
#include "platform/win32/Win32Backend.h"
#include "platform/win32/Win32Window.h"
#include "platform/win32/api/Window.h"
#include "tests/support/win32/WinTestSupport.h"
#include "tests/unit/HeadlessFixture.h"

namespace {

using headless_test::ScriptedWnd;

constexpr UINT kPing = WM_USER + 7;

class Win32BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Windows come up on screen: only on the private display of tests/windows/with_display.sh
    // (ctest's Win32BackendDisplayTest), never on a developer's desktop.
    if (wintest::GetEnv("MRVQ_WIN_TEST_DISPLAY") != "1") {
      GTEST_SKIP() << "needs the private display of tests/windows/with_display.sh";
    }
    backend_ = platform::win32::CreateBackend();
    if (backend_ == nullptr) GTEST_SKIP() << "this session has no desktop to make windows on";
    platform::SetBackend(backend_.get());
  }
  void TearDown() override {
    if (backend_ == nullptr) return;
    SetMainWindow(nullptr);
    CWnd::ReleaseCapture();
    platform::dispatch::RunPending();
  }
  ~Win32BackendTest() override {
    if (backend_ != nullptr) platform::SetBackend(nullptr);
  }

  // Runs the loop until `done` or `ms` pass; answers whether `done` came true. A window of its
  // own ticks meanwhile, so the loop looks at the time even when nothing else happens.
  bool LoopUntil(const std::function<bool()>& done, int ms = 5000) {
    ScriptedWnd ticker("ticker");
    if (!ticker.Create()) return false;
    ticker.SetTimer(99, 20);
    const int64_t end = backend_->NowMs() + ms;
    backend_->RunModalLoop([&] { return done() || backend_->NowMs() >= end; });
    return done();
  }
  // Lets what the desktop has queued (paints, placing) be handled.
 public:
  void Settle(int ms = 300) {
    const int64_t end = backend_->NowMs() + ms;
    while (backend_->NowMs() < end) {
      w32::PumpWaiting();
      backend_->Sleep(10);
    }
  }
  // The window's rectangle once the window manager has placed it (it may move a window it has
  // just mapped) and the window has heard of it.
  RECT WaitPlaced(CWnd& w) {
    const intptr_t native = platform::win32::NativeHandle(w.GetSafeHwnd());
    RECT at{};
    Settle(100);
    LoopUntil(
        [&] {
          w.GetWindowRect(&at);
          const w32::Box b = w32::WindowBox(native);
          return b.left == at.left && b.top == at.top && b.right == at.right &&
                 b.bottom == at.bottom;
        },
        2000);
    return at;
  }

 protected:
  std::unique_ptr<platform::Backend> backend_;
};

// A premultiplied ARGB32 image in three bands: opaque red, half-transparent green, nothing.
cairo_surface_t* BandedImage(int width, int height) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(image);
  const int band = width / 3;
  cairo_set_source_rgba(cr, 1, 0, 0, 1);
  cairo_rectangle(cr, 0, 0, band, height);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0, 1, 0, 0.5);
  cairo_rectangle(cr, band, 0, band, height);
  cairo_fill(cr);
  cairo_destroy(cr);
  return image;
}

TEST_F(Win32BackendTest, AMessagePostedFromAnotherThreadWakesTheLoop) {
  ScriptedWnd w("wake");
  ASSERT_TRUE(w.Create());
  std::vector<WPARAM> seen;
  w.onMessage = [&](UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m != kPing) return std::nullopt;
    seen.push_back(wp);
    if (wp == 3) platform::PostQuitMessage(42);
    return 0;
  };
  // The loop is waiting with no timer armed when the messages come: only the wake-up ends it.
  std::thread worker([hwnd = w.GetSafeHwnd()] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    for (WPARAM i = 1; i <= 3; ++i) platform::PostMessage(hwnd, kPing, i, 0);
  });
  const auto started = std::chrono::steady_clock::now();
  const int code = platform::RunMessageLoop();
  worker.join();
  EXPECT_EQ(code, 42);
  EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2, 3}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST_F(Win32BackendTest, TimersFireAtTheirPeriodsAndStopWhenKilled) {
  ScriptedWnd w("timers");
  ASSERT_TRUE(w.Create());
  const int64_t start = backend_->NowMs();
  std::vector<std::pair<WPARAM, int64_t>> ticks;
  w.onMessage = [&](UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_TIMER) return std::nullopt;
    ticks.emplace_back(wp, backend_->NowMs() - start);
    if (wp == 2) {
      w.KillTimer(1);
      w.KillTimer(2);
    }
    return 0;
  };
  w.SetTimer(1, 40);
  w.SetTimer(2, 300);
  ASSERT_TRUE(LoopUntil([&] { return !ticks.empty() && ticks.back().first == 2; }));
  // No tick comes early; the short timer ticked several times before the long one.
  size_t shortTicks = 0;
  for (const auto& [id, at] : ticks) {
    if (id == 1) ++shortTicks;
    EXPECT_GE(at, id == 1 ? 40 * static_cast<int64_t>(shortTicks) - 2 : 298) << "timer " << id;
  }
  EXPECT_GE(shortTicks, 3u);
  EXPECT_LE(shortTicks, 8u);
  // Killed: nothing more arrives.
  const size_t count = ticks.size();
  LoopUntil([] { return false; }, 200);
  EXPECT_EQ(ticks.size(), count);
}

TEST_F(Win32BackendTest, ALayeredWindowShowsItsImageAndLetsThePointerThroughItsClearPart) {
  const RECT place{100, 120, 100 + 150, 120 + 60};
  ScriptedWnd w("layered");
  ASSERT_TRUE(w.Create(place, nullptr, WS_POPUP, WS_EX_LAYERED));
  cairo_surface_t* image = BandedImage(150, 60);
  w.UpdateLayeredWindow(image);
  w.ShowWindow(SW_SHOW);
  const RECT at = WaitPlaced(w);
  const intptr_t native = platform::win32::NativeHandle(w.GetSafeHwnd());
  ASSERT_NE(native, 0);
  const uint32_t red = wintest::ScreenPixel(at.left + 25, at.top + 30);
  if (red == 0xFFFFFFFF) GTEST_SKIP() << "the screen cannot be read back here";
  EXPECT_EQ(red, 0xFF0000u);
  EXPECT_EQ(wintest::TopWindowAt(at.left + 25, at.top + 30), native);
  // The clear band is not the window's: the pointer reaches what lies below. Wine finds windows
  // under the pointer by their rectangles alone, so only Windows shows this.
  if (!wintest::RunningUnderWine()) {
    EXPECT_NE(wintest::TopWindowAt(at.left + 125, at.top + 30), native);
  }
  // Only the parts named change: the red band turns blue, the rest stays as pushed.
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgba(cr, 0, 0, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  const RECT part{0, 0, 50, 30};
  w.UpdateLayeredWindow(image, std::span<const RECT>(&part, 1));
  Settle();
  EXPECT_EQ(wintest::ScreenPixel(at.left + 25, at.top + 10), 0x0000FFu);
  EXPECT_EQ(wintest::ScreenPixel(at.left + 25, at.top + 45), 0xFF0000u);
  cairo_surface_destroy(image);
}

TEST_F(Win32BackendTest, AnOrdinaryWindowIsPaintedThroughItsPaintMessage) {
  const RECT place{300, 300, 380, 350};
  ScriptedWnd w("painted");
  int paints = 0;
  w.onMessage = [&](UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    ++paints;
    CPaintDC dc(&w);
    cairo_set_source_rgb(dc.cr(), 0, 0, 1);
    cairo_rectangle(dc.cr(), 0, 0, 40, 50);
    cairo_fill(dc.cr());
    return 0;
  };
  ASSERT_TRUE(w.Create(place));
  w.ShowWindow(SW_SHOW);
  const RECT at = WaitPlaced(w);
  w.UpdateWindow();
  Settle();
  EXPECT_GT(paints, 0);
  const uint32_t blue = wintest::ScreenPixel(at.left + 20, at.top + 25);
  if (blue == 0xFFFFFFFF) GTEST_SKIP() << "the screen cannot be read back here";
  EXPECT_EQ(blue, 0x0000FFu);
  // What the paint leaves is black, not whatever was on screen before.
  EXPECT_EQ(wintest::ScreenPixel(at.left + 60, at.top + 25), 0x000000u);
}

// The window's own hit test, as the game window's: edges 4 pixels wide, a caption 30 high.
std::optional<LRESULT> GameLikeHitTest(CWnd& w, UINT m, LPARAM lp) {
  if (m != WM_NCHITTEST) return std::nullopt;
  RECT r;
  w.GetWindowRect(&r);
  const int x = GET_X_LPARAM(lp) - r.left;
  const int y = GET_Y_LPARAM(lp) - r.top;
  const bool left = x < 4, right = x >= r.Width() - 4, top = y < 4, bottom = y >= r.Height() - 4;
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  if (y < 30) return HTCAPTION;
  return HTCLIENT;
}

TEST_F(Win32BackendTest, TheSystemSizesAResizableWindowByTheEdgesItsHitTestNames) {
  const RECT place{50, 50, 250, 200};
  struct Case {
    int x, y;  // window coordinates
    intptr_t thick, thin;
  };
  // Where the system sizes the window itself; the caption stays the window's own (it moves the
  // window through its press handling), as does all of a window that cannot be resized.
  const Case cases[] = {
      {1, 1, HTTOPLEFT, HTCLIENT},      {198, 1, HTTOPRIGHT, HTCLIENT},
      {1, 148, HTBOTTOMLEFT, HTCLIENT}, {198, 148, HTBOTTOMRIGHT, HTCLIENT},
      {1, 80, HTLEFT, HTCLIENT},        {198, 80, HTRIGHT, HTCLIENT},
      {100, 1, HTTOP, HTCLIENT},        {100, 148, HTBOTTOM, HTCLIENT},
      {100, 15, HTCLIENT, HTCLIENT},    {100, 80, HTCLIENT, HTCLIENT},
  };
  for (const bool thick : {true, false}) {
    ScriptedWnd w(thick ? "thick" : "thin");
    w.onMessage = [&](UINT m, WPARAM, LPARAM lp) { return GameLikeHitTest(w, m, lp); };
    ASSERT_TRUE(w.Create(place, nullptr, WS_POPUP | (thick ? WS_THICKFRAME : 0)));
    w.ShowWindow(SW_SHOW);
    const intptr_t native = platform::win32::NativeHandle(w.GetSafeHwnd());
    const RECT at = WaitPlaced(w);
    for (const Case& c : cases) {
      const intptr_t hit =
          w32::SendTo(native, WM_NCHITTEST, 0, MAKELPARAM(at.left + c.x, at.top + c.y));
      EXPECT_EQ(hit, thick ? c.thick : c.thin)
          << (thick ? "resizable" : "fixed") << " at " << c.x << "," << c.y;
    }
    if (thick) {
      // Maximised, it has no edges to size it by.
      w.ShowWindow(SW_MAXIMIZE);
      Settle(200);
      RECT r;
      w.GetWindowRect(&r);
      EXPECT_EQ(w32::SendTo(native, WM_NCHITTEST, 0, MAKELPARAM(r.left + 1, r.top + 1)), HTCLIENT);
    }
  }
}

TEST_F(Win32BackendTest, ADragOnAnEdgeSizesTheWindowAndTheWindowHearsOfIt) {
  const RECT place{100, 100, 300, 250};
  ScriptedWnd w("sized");
  w.onMessage = [&](UINT m, WPARAM, LPARAM lp) { return GameLikeHitTest(w, m, lp); };
  ASSERT_TRUE(w.Create(place, nullptr, WS_POPUP | WS_THICKFRAME));
  w.ShowWindow(SW_SHOW);
  w.SetForegroundWindow();
  const RECT at = WaitPlaced(w);
  // The right edge dragged 60 pixels to the right, by a hand of its own: the system's size
  // loop holds this thread until the button goes up.
  std::atomic<bool> dragged{false};
  std::thread hand([&] {
    wintest::DragPointer(at.right - 2, at.top + 70, at.right + 58, at.top + 70);
    dragged = true;
  });
  RECT r{};
  const bool sized = LoopUntil(
      [&] {
        w.GetWindowRect(&r);
        return dragged && r.Width() > 240;
      },
      5000);
  hand.join();
  EXPECT_TRUE(sized) << "width " << r.Width();
  EXPECT_EQ(r.left, at.left);
  EXPECT_EQ(r.Height(), place.Height());
  EXPECT_GE(w.Count(WM_SIZE), 1u);
}

TEST_F(Win32BackendTest, TheWindowsIconComesFromThePngAndBytesThatAreNoImageLeaveNone) {
  constexpr UINT kGetIcon = 0x007F;  // WM_GETICON: wParam 1 the big icon, 0 the small one
  ScriptedWnd plain("plain"), branded("branded");
  ASSERT_TRUE(plain.Create());
  ASSERT_TRUE(branded.Create());
  const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  plain.SetIcon(junk);
  const platform::ResourceBytes png = platform::FindResource("ICON", 5);
  ASSERT_FALSE(png.empty());
  branded.SetIcon(png);
  const intptr_t p = platform::win32::NativeHandle(plain.GetSafeHwnd());
  const intptr_t b = platform::win32::NativeHandle(branded.GetSafeHwnd());
  EXPECT_EQ(w32::SendTo(p, kGetIcon, 1, 0), 0);
  EXPECT_NE(w32::SendTo(b, kGetIcon, 1, 0), 0);
  EXPECT_NE(w32::SendTo(b, kGetIcon, 0, 0), 0);
}

TEST_F(Win32BackendTest, TheDesktopsCloseIsARequestTheWindowMayRefuse) {
  ScriptedWnd w("close");
  bool agree = false;
  w.onMessage = [&](UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_SYSCOMMAND && IsCloseRequest(m, wp) && !agree) return 0;
    return std::nullopt;
  };
  ASSERT_TRUE(w.Create({10, 10, 90, 90}));
  w.ShowWindow(SW_SHOW);
  const intptr_t native = platform::win32::NativeHandle(w.GetSafeHwnd());
  // The window manager's close button and WM_CLOSE both arrive as SC_CLOSE.
  w32::SendTo(native, WM_SYSCOMMAND, SC_CLOSE, 0);
  w32::SendTo(native, WM_CLOSE, 0, 0);
  EXPECT_EQ(w.Count(WM_SYSCOMMAND), 2u);
  EXPECT_TRUE(wintest::NativeWindowExists(native)) << "refused, the window stays";
  EXPECT_NE(w.GetSafeHwnd(), kNoWindow);
  agree = true;
  w32::SendTo(native, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(w.GetSafeHwnd(), kNoWindow) << "agreed, the window is destroyed";
  EXPECT_FALSE(wintest::NativeWindowExists(native));
}

TEST_F(Win32BackendTest, PlacesFromEitherSideReachTheOther) {
  ScriptedWnd w("placed");
  ASSERT_TRUE(w.Create({40, 40, 140, 100}));
  w.ShowWindow(SW_SHOW);
  const intptr_t native = platform::win32::NativeHandle(w.GetSafeHwnd());
  // The window manager may still place the window it has just mapped: the program's place is
  // given once that has settled, and is then where the window is.
  Settle(300);
  w.MoveWindow(60, 70, 120, 80, FALSE);
  const auto nativeAt = [&](int left, int top, int width, int height) {
    const w32::Box b = w32::WindowBox(native);
    return b.left == left && b.top == top && b.right - b.left == width &&
           b.bottom - b.top == height;
  };
  EXPECT_TRUE(LoopUntil([&] { return nativeAt(60, 70, 120, 80); }, 2000));
  // The desktop moves and sizes it (as a drag would): the window hears of it.
  w.received.clear();
  w32::SetPlace(native, {200, 210, 330, 300});
  RECT r{};
  EXPECT_TRUE(LoopUntil(
      [&] {
        w.GetWindowRect(&r);
        return r.left == 200 && r.top == 210 && r.Width() == 130 && r.Height() == 90;
      },
      2000))
      << r.left << "," << r.top << " " << r.Width() << "x" << r.Height();
  EXPECT_GE(w.Count(WM_MOVE), 1u);
  EXPECT_GE(w.Count(WM_SIZE), 1u);
}

}  // namespace
