// The game window on the headless backend, opened by the launcher as the access page does it:
// size rules, the caption's buttons, maximise and restore, the page, the leave question, and the
// two animations with their workers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Dispatch.h"
#include "tests/unit/AppTestSupport.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/popups/CWebDlg.h"
#include "ui/skin/SkinPaint.h"

namespace {

constexpr const char* kGameUrl = "http://127.0.0.1:18650/game/play/?server=3";

class GameWindowTest : public LauncherTest {
 protected:
  void Start(bool maximized = false, bool accountBound = true) {
    StartLauncher();
    launcher->gameMaximized = maximized ? 1 : 0;
    launcher->accountBound = accountBound ? 1 : 0;
    launcher->gameUrl = kGameUrl;
    launcher->serverName = "三区";
    launcher->SendMessage(kMsgOpenGame);
    backend.RunPending();
    if (Game() != nullptr) workers.push_back(Game()->WorkerState());
  }
  void TearDown() override {
    if (launcher) {
      if (launcher->gameWindow.get() != nullptr) {
        backend.messageBoxAnswers = {IDOK};
        launcher->PostMessage(kMsgLeaveGame);
      }
      // The workers see the window gone at their next wake-up and end.
      for (int i = 0; i < 5000 && !WorkersEnded(); ++i) {
        backend.Advance(200);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_TRUE(WorkersEnded());
    }
    LauncherTest::TearDown();
  }

  CSlignGame* Game() { return launcher->gameWindow.get(); }
  HWND GameHwnd() { return Game()->GetSafeHwnd(); }
  const platform::headless::WindowRecord& Rec() { return *backend.Window(GameHwnd()); }
  const platform::headless::BrowserRecord& Page() {
    return *backend.Browser(GameHwnd(), kGameBrowserId);
  }
  POINT In(const RECT& r) { return {r.left + r.Width() / 2, r.top + r.Height() / 2}; }
  std::optional<bool> PageEvent(platform::BrowserEventKind kind, const std::string& url) {
    platform::BrowserEvent e;
    e.kind = kind;
    e.url = url;
    return backend.PageEvent(GameHwnd(), kGameBrowserId, e);
  }
  int LeaveQuestions() {
    int n = 0;
    for (const auto& m : backend.messageBoxes) {
      if (m.text == "确定要退出当前正在玩的游戏吗？" && m.caption == "退出提示" &&
          m.type == (MB_OKCANCEL | MB_ICONQUESTION) && m.owner == kNoWindow) {
        ++n;
      }
    }
    return n;
  }

  // Every worker of the game windows this test opened has ended: the state they share with
  // their window is held by nothing else than that window, if it is still open.
  bool WorkersEnded() const {
    for (const auto& w : workers) {
      if (w.use_count() > 1) return false;
    }
    return true;
  }
  // Follows the animation workers: waits (in real time) until they have posted `frames` more
  // frames (counted from `before` posts) and every worker sleeps on the virtual clock again, then
  // lets the window receive them.
  bool Settle(int before, int frames, int sleepers) {
    for (int i = 0; i < 5000; ++i) {
      if (backend.WorkerPosts() >= before + frames && backend.SleepingWorkers() == sleepers) {
        backend.RunPending();
        return backend.WorkerPosts() == before + frames;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Moves virtual time on by `ms` and waits for `frames` frames.
  void Step(int ms, int frames, int sleepers = 1) {
    const int before = backend.WorkerPosts();
    backend.Advance(ms);
    ASSERT_TRUE(Settle(before, frames, sleepers)) << "after " << ms << " ms";
  }

  std::vector<std::weak_ptr<GameWorkerState>> workers;
};

TEST_F(GameWindowTest, OpensCentredWithThePageBelowTheCaptionAndHidesTheLauncher) {
  Start();
  ASSERT_NE(launcher->gameWindow.get(), nullptr);
  EXPECT_EQ(currentGameWindow(), Game());
  EXPECT_EQ(Rec().rect, (RECT{310, 111, 1610, 931}));
  EXPECT_EQ(Rec().title, "FerrinAurvane");
  EXPECT_EQ(Rec().params.style, 0x860B0000u);
  EXPECT_EQ(Rec().minSize, (SIZE{1050, 700}));
  EXPECT_TRUE(Rec().shown);
  EXPECT_FALSE(launcher->IsWindowVisible());

  EXPECT_EQ(Page().navigations, std::vector<std::string>{kGameUrl});
  EXPECT_TRUE(Page().params.noScroll);
  EXPECT_FALSE(Page().params.scriptObject);
  EXPECT_TRUE(Page().params.accelerated);  // the game's animations on the compositor
  EXPECT_TRUE(Page().visible);
  EXPECT_EQ(Page().params.rect, (RECT{2, 40, 1298, 818}));
  EXPECT_EQ(Game()->trialBanner, RECT{});  // account bound: no banner, no timer
  EXPECT_EQ(Game()->dragArea, (RECT{0, 0, 1300 - 396, 30}));
}

TEST_F(GameWindowTest, SmallScreensAndTheMaximisedStart) {
  backend.screen = {1280, 800};
  backend.workArea = {0, 0, 1280, 770};
  Start();
  EXPECT_EQ(Rec().rect, (RECT{0, 21, 1280, 741}));
  launcher->PostMessage(kMsgLeaveGame);
  backend.RunPending();

  launcher->gameMaximized = 1;
  launcher->SendMessage(kMsgOpenGame);
  backend.RunPending();
  EXPECT_TRUE(Game()->IsZoomed());
  EXPECT_EQ(Rec().rect, backend.workArea);
  EXPECT_EQ(Game()->height, 770);
  EXPECT_EQ(Page().params.rect, (RECT{2, 40, 1278, 768}));
  EXPECT_EQ(Game()->closeButton, (RECT{1280 - 32, 7, 1280 - 7, 32}));
}

TEST_F(GameWindowTest, MaximiseAndRestoreByCaptionAndBySystemMenu) {
  Start();
  const RECT normal = Rec().rect;
  const POINT drag{200, 15};
  const POINT top{650, 1};

  backend.MouseDown(GameHwnd(), drag);
  EXPECT_EQ(Rec().moveDrags, 1);
  backend.MouseDown(GameHwnd(), top);
  EXPECT_EQ(Rec().resizeDrags, std::vector<int>{HTTOP});

  backend.DoubleClick(GameHwnd(), drag);  // the double-click's first press drags once more
  EXPECT_TRUE(Game()->IsZoomed());
  EXPECT_EQ(launcher->gameMaximized, 1);
  EXPECT_EQ(Rec().rect, backend.workArea);
  const int drags = Rec().moveDrags;
  backend.MouseDown(GameHwnd(), drag);
  backend.MouseDown(GameHwnd(), top);
  EXPECT_EQ(Rec().moveDrags, drags);  // neither moves nor resizes while maximised
  EXPECT_EQ(Rec().resizeDrags.size(), 1u);
  backend.MouseMove(GameHwnd(), {0, 400});
  EXPECT_EQ(Rec().cursor, platform::Cursor::kSizeWE);  // the edges still show their cursors

  // The maximise button, pressed and released, restores.
  backend.MouseMove(GameHwnd(), In(Game()->maximizeButton));
  backend.Click(GameHwnd(), In(Game()->maximizeButton));
  EXPECT_FALSE(Game()->IsZoomed());
  EXPECT_EQ(launcher->gameMaximized, 0);
  EXPECT_EQ(Rec().rect, normal);
  EXPECT_EQ(Game()->width, 1300);

  // The system menu's maximise sets the flag; its restore does not clear it.
  Game()->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
  EXPECT_EQ(launcher->gameMaximized, 1);
  Game()->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_FALSE(Game()->IsZoomed());
  EXPECT_EQ(launcher->gameMaximized, 1);
  EXPECT_EQ(Rec().rect, normal);
  const int before = Rec().moveDrags;
  backend.MouseDown(GameHwnd(), drag);
  EXPECT_EQ(Rec().moveDrags, before);  // dragging stays off until the window's own restore
  backend.DoubleClick(GameHwnd(), drag);
  EXPECT_EQ(launcher->gameMaximized, 0);
  backend.MouseDown(GameHwnd(), drag);
  EXPECT_GT(Rec().moveDrags, before);
}

TEST_F(GameWindowTest, PressedButtonsActOnlyOnReleaseInside) {
  Start();
  CSlignGame* g = Game();
  const POINT min = In(g->minimizeButton);
  // Pressed, moved out of the window (over the frame) and released outside: nothing.
  backend.MouseMove(GameHwnd(), min);
  EXPECT_EQ(g->buttonState[kMinimizeButton], 1);
  backend.MouseDown(GameHwnd(), min);
  EXPECT_EQ(g->buttonState[kMinimizeButton], 2);
  backend.MouseMove(GameHwnd(), {min.x, 1});
  backend.MouseUp(GameHwnd(), {min.x, 1});
  EXPECT_FALSE(g->IsIconic());
  EXPECT_EQ(g->buttonState[kMinimizeButton], 2);
  // Back in while still pressed: the release minimises.
  backend.MouseMove(GameHwnd(), min);
  backend.MouseUp(GameHwnd(), min);
  EXPECT_TRUE(g->IsIconic());
  EXPECT_EQ(g->buttonState[kMinimizeButton], 0);
  g->ShowWindow(SW_RESTORE);

  // Pressed, moved over the caption elsewhere (which clears the looks), released inside: nothing.
  backend.MouseMove(GameHwnd(), min);
  backend.MouseDown(GameHwnd(), min);
  backend.MouseMove(GameHwnd(), {200, 15});
  EXPECT_EQ(g->buttonState[kMinimizeButton], 0);
  backend.MouseMove(GameHwnd(), min);
  backend.MouseUp(GameHwnd(), min);
  EXPECT_FALSE(g->IsIconic());

  // A release without the press does nothing either.
  backend.MouseMove(GameHwnd(), In(g->closeButton));
  backend.MouseUp(GameHwnd(), In(g->closeButton));
  EXPECT_EQ(LeaveQuestions(), 0);
}

TEST_F(GameWindowTest, HoverLooksAndTheBossKeyTooltip) {
  Start();
  CSlignGame* g = Game();
  launcher->hotKeyName = "Ctrl + F11";
  backend.MouseMove(GameHwnd(), In(g->payButton));
  EXPECT_EQ(g->hoverId, kPayButton);
  EXPECT_EQ(g->buttonState[kPayButton], 1);
  backend.MouseMove(GameHwnd(), In(g->bossKeyButton));
  EXPECT_EQ(g->buttonState[kPayButton], 0);
  EXPECT_EQ(g->buttonState[kBossKeyButton], 1);
  EXPECT_EQ(Rec().tooltip, "Ctrl + F11");
  backend.MouseMove(GameHwnd(), In(g->minimizeButton));
  EXPECT_EQ(Rec().tooltip, "Ctrl + F11");  // the minimise button leaves it alone
  backend.MouseMove(GameHwnd(), In(g->closeButton));
  EXPECT_EQ(Rec().tooltip, "");
  backend.MouseMove(GameHwnd(), {200, 15});
  EXPECT_EQ(g->hoverId, kNoButton);
  for (int id = 1; id < kGameButtonCount; ++id) EXPECT_EQ(g->buttonState[id], 0) << id;

  // Leaving keeps the looks; the next move inside updates them.
  backend.MouseMove(GameHwnd(), In(g->bossKeyButton));
  EXPECT_EQ(g->trackingMouse, 1);
  platform::dispatch::Input({GameHwnd(), WM_MOUSELEAVE, 0, 0});
  EXPECT_EQ(g->trackingMouse, 0);
  EXPECT_EQ(Rec().tooltip, "");
  EXPECT_EQ(g->buttonState[kBossKeyButton], 1);
}

TEST_F(GameWindowTest, LeavingAsksAndCancelKeepsPlaying) {
  Start();
  const int refreshes = backend.Browser(launcher->AccessDialog()->GetSafeHwnd(), 119)->refreshes;
  struct {
    const char* how;
    std::function<void()> act;
  } ways[] = {
      {"close button",
       [&] {
         backend.MouseMove(GameHwnd(), In(Game()->closeButton));
         backend.Click(GameHwnd(), In(Game()->closeButton));
       }},
      {"choose server",
       [&] {
         backend.MouseMove(GameHwnd(), In(Game()->selectServerButton));
         backend.Click(GameHwnd(), In(Game()->selectServerButton));
       }},
      {"the desktop's close", [&] { backend.RequestClose(GameHwnd()); }},
  };
  int asked = 0;
  for (auto& way : ways) {
    SCOPED_TRACE(way.how);
    if (launcher->gameWindow.get() == nullptr) {
      launcher->SendMessage(kMsgOpenGame);
      backend.RunPending();
    }
    backend.messageBoxAnswers = {IDCANCEL};
    way.act();
    EXPECT_EQ(LeaveQuestions(), ++asked);
    ASSERT_NE(launcher->gameWindow.get(), nullptr);
    EXPECT_TRUE(Game()->IsWindowVisible());
    EXPECT_FALSE(launcher->IsWindowVisible());

    backend.messageBoxAnswers = {IDOK};
    way.act();
    EXPECT_EQ(LeaveQuestions(), ++asked);
    EXPECT_EQ(launcher->gameWindow.get(), nullptr);
    EXPECT_EQ(currentGameWindow(), nullptr);
    EXPECT_TRUE(launcher->IsWindowVisible());
  }
  EXPECT_EQ(backend.Browser(launcher->AccessDialog()->GetSafeHwnd(), 119)->refreshes,
            refreshes + 3);
}

TEST_F(GameWindowTest, AWindowGoneBehindTheLaunchersBackHandsControlBack) {
  Start();
  Game()->DestroyWindow();
  backend.RunPending();
  EXPECT_EQ(launcher->gameWindow.get(), nullptr);
  EXPECT_TRUE(launcher->IsWindowVisible());
}

TEST_F(GameWindowTest, F9ReloadsTheLaunchersAddressAndEscapeStaysOut) {
  Start();
  PageEvent(platform::BrowserEventKind::kNavigateComplete, "http://127.0.0.1:18650/elsewhere/");
  launcher->gameUrl = "http://127.0.0.1:18650/game/play/?server=4";
  EXPECT_FALSE(backend.Key(GameHwnd(), VK_F9));  // the page gets the key too
  EXPECT_EQ(Page().navigations.back(), "http://127.0.0.1:18650/game/play/?server=4");
  EXPECT_EQ(Page().navigations.size(), 2u);
  EXPECT_TRUE(backend.Key(GameHwnd(), VK_ESCAPE));
  EXPECT_EQ(Page().navigations.size(), 2u);
  EXPECT_TRUE(backend.messageBoxes.empty());
}

TEST_F(GameWindowTest, LoaderAddressesNavigateTheirTargetOnce) {
  Start();
  EXPECT_EQ(PageEvent(platform::BrowserEventKind::kBeforeNavigate,
                      "client://loadgame?url=http://127.0.0.1:18650/game/play/?server=5"),
            true);
  EXPECT_EQ(Page().navigations.back(), "http://127.0.0.1:18650/game/play/?server=5");
  // The target's own navigation goes through untouched.
  EXPECT_EQ(PageEvent(platform::BrowserEventKind::kBeforeNavigate,
                      "http://127.0.0.1:18650/game/play/?server=5&back=client://loadgame"),
            false);
  EXPECT_EQ(PageEvent(platform::BrowserEventKind::kBeforeNavigate, "client://loadgame?x=1"), true);
  EXPECT_EQ(Page().navigations.size(), 2u);

  PageEvent(platform::BrowserEventKind::kDocumentComplete, kGameUrl);
  PageEvent(platform::BrowserEventKind::kDocumentComplete, kGameUrl);
  EXPECT_EQ(Page().trims, 2);
  // A pop-up the page's script opens by itself is dropped; titles change nothing.
  EXPECT_EQ(PageEvent(platform::BrowserEventKind::kNewWindow, "http://x/"), true);
  EXPECT_TRUE(backend.openedUrls.empty());
}

TEST_F(GameWindowTest, PayWithoutAPaymentAddressOpensThePaymentCentre) {
  Start();
  backend.MouseMove(GameHwnd(), In(Game()->payButton));
  backend.Click(GameHwnd(), In(Game()->payButton));
  EXPECT_EQ(backend.openedUrls,
            std::vector<std::string>{"http://" + launcher->Hosts().payHost + "/?g=mrvq"});
  launcher->payParam = "http://pay.example/?o=1";
  backend.MouseMove(GameHwnd(), In(Game()->payButton));
  backend.Click(GameHwnd(), In(Game()->payButton));
  EXPECT_EQ(backend.openedUrls.size(), 1u);
}

TEST_F(GameWindowTest, TheBannerCyclesUntilTheAccountIsBound) {
  Start(false, /*accountBound=*/false);
  CSlignGame* g = Game();
  EXPECT_EQ(g->trialBanner, (RECT{1300 - 532, 9, 1300 - 396, 31}));
  EXPECT_EQ(g->dragArea.right, 1300 - 537);
  Step(150, 1);  // the timer starts the worker, which shows frame 0 at once
  EXPECT_EQ(g->BannerFrame(), 0);
  for (int step = 1; step < 10; ++step) {
    // The tenth step draws nothing, and the window is not woken for it.
    Step(150, step < 9 ? 1 : 0);
    EXPECT_EQ(g->BannerFrame(), std::min(step, 8)) << step;
  }
  // The cycle's end; the skin's strip ends on the frame it begins with, so the next cycle's
  // first frame changes nothing on screen and the window is not woken for it.
  Step(150, 1);
  EXPECT_EQ(g->BannerFrame(), 8);
  Step(150, 1);
  Step(150, 1);
  EXPECT_EQ(g->BannerFrame(), 2);
  launcher->accountBound = 1;
  for (int step = 3; step < 10; ++step) Step(150, step < 9 ? 1 : 0);
  EXPECT_EQ(g->trialBanner, (RECT{1300 - 532, 9, 1300 - 396, 31}));
  // The cycle ends with the account bound: the banner goes, and the worker ends at its next look.
  backend.Advance(150);
  ASSERT_TRUE(WaitFor([&] { return g->trialBanner == RECT{0, 0, -1, -1}; }));
  EXPECT_EQ(g->BannerFrame(), -1);
  backend.Advance(150);
  // Only the window still holds the state it shares with its workers.
  ASSERT_TRUE(WaitFor([&] { return g->WorkerState().use_count() == 1; }));
}

TEST(BannerRepeatsTest, MarksTheFramesThatShowWhatTheFrameBeforeThemShows) {
  const auto strip = [](std::vector<uint32_t> colours, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 136, height);
    cairo_t* cr = cairo_create(surface);
    for (size_t i = 0; i < colours.size(); ++i) {
      SetSourceArgb(cr, 0xFF000000u | (colours[i] * 0x111111u));
      cairo_rectangle(cr, 0, 22.0 * static_cast<double>(i), 136, 22);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    return SkinImage(surface, StripOrientation::kVertical);
  };
  // Frame k is compared with frame k - 1, frame 0 with the last (it follows it from the
  // second cycle on).
  EXPECT_EQ(BannerRepeats(strip({1, 2, 2, 3, 4, 4, 4, 5, 1}, 198)), 0b001100101u);
  EXPECT_EQ(BannerRepeats(strip({1, 2, 3, 4, 5, 6, 7, 8, 9}, 198)), 0u);
  // One pixel of difference is a different frame.
  SkinImage almost = strip({1, 1, 1, 1, 1, 1, 1, 1, 1}, 198);
  cairo_t* cr = cairo_create(almost.surface());
  cairo_rectangle(cr, 135, 22 * 4 + 21, 1, 1);
  SetSourceArgb(cr, 0xFF000000u | (2 * 0x111111u));
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_mark_dirty(almost.surface());
  EXPECT_EQ(BannerRepeats(almost), 0b111001111u);
  // A strip too short for nine frames, or none: every frame is drawn.
  EXPECT_EQ(BannerRepeats(strip({1, 1, 1, 1}, 88)), 0u);
  EXPECT_EQ(BannerRepeats(SkinImage()), 0u);
}

TEST_F(GameWindowTest, TheBannerWaitsForTheWindowToShow) {
  WriteFile(IniPath(), "[mrvq]\nstart=1\n");
  launcher = std::make_unique<CMainWnd>(-1);
  SetMainWindow(launcher.get());
  launcher->accountBound = 0;
  launcher->gameMaximized = 0;
  auto* game = new CSlignGame();  // made, not shown
  ASSERT_TRUE(game->Create());
  launcher->gameWindow = game;
  workers.push_back(game->WorkerState());
  backend.Advance(1000);
  EXPECT_EQ(game->WorkerState().use_count(), 1);  // no worker holds it
  EXPECT_EQ(backend.WorkerPosts(), 0);
  game->ShowWindow(SW_SHOW);
  backend.Advance(50);
  ASSERT_TRUE(Settle(0, 1, 1));
  EXPECT_EQ(game->BannerFrame(), 0);
}

TEST_F(GameWindowTest, TheBusyIndicatorRunsFramesZeroToSevenThenOneToSeven) {
  Start();
  CSlignGame* g = Game();
  ASSERT_TRUE(g->BeginCacheClearing());
  EXPECT_FALSE(g->BeginCacheClearing());  // one clearing at a time
  ASSERT_TRUE(Settle(0, 1, 1));
  std::vector<int> frames{g->BusyFrame()};
  for (int i = 0; i < 16; ++i) {
    Step(80, 1);
    frames.push_back(g->BusyFrame());
  }
  g->WorkerState()->clearingCache = 0;  // the clearing worker is done
  // The round in progress completes, then the button is repainted without the indicator.
  for (int i = 0; i < 5; ++i) {
    Step(80, 1);
    frames.push_back(g->BusyFrame());
  }
  const int before = backend.WorkerPosts();
  backend.Advance(80);
  ASSERT_TRUE(Settle(before, 1, 0));
  frames.push_back(g->BusyFrame());
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4,
                                      5, 6, 7, 1, 2, 3, 4, 5, 6, 7, -1}));
  EXPECT_TRUE(g->BeginCacheClearing());
}

TEST_F(GameWindowTest, ClosingWhileBothAnimationsRunStopsTheWorkers) {
  Start(false, /*accountBound=*/false);
  CSlignGame* g = Game();
  Step(150, 1);
  ASSERT_TRUE(g->BeginCacheClearing());
  const std::shared_ptr<GameWorkerState> shared = g->WorkerState();
  const HWND hwnd = GameHwnd();
  backend.Advance(40);
  EXPECT_EQ(shared.use_count(), 4);  // the window, this test and the two workers
  backend.messageBoxAnswers = {IDOK};
  backend.MouseMove(hwnd, In(g->closeButton));
  backend.Click(hwnd, In(g->closeButton));
  ASSERT_EQ(launcher->gameWindow.get(), nullptr);
  EXPECT_FALSE(CWnd::IsWindow(hwnd));
  EXPECT_FALSE(shared->bannerGate);
  for (int i = 0; i < 5000 && shared.use_count() > 1; ++i) {
    backend.Advance(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_TRUE(launcher->IsWindowVisible());
}

}  // namespace

// What each small change repaints: only its rectangles, and the window then looks exactly as
// after a repaint of everything.
TEST_F(GameWindowTest, PartialRepaintsMatchAFullRepaint) {
  Start(false, /*accountBound=*/false);
  CSlignGame* g = Game();
  auto pixels = [&] {
    cairo_surface_t* s = Rec().surface;
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    return std::vector<unsigned char>(
        d, d + cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s));
  };
  // After each change: the paint covered no more than `within`, and a full repaint changes
  // nothing.
  auto expectSameAsFull = [&](const RECT& within, const char* what) {
    const RECT box = Rec().lastPaintBox;
    EXPECT_TRUE(box.left >= within.left && box.top >= within.top && box.right <= within.right &&
                box.bottom <= within.bottom)
        << what << ": painted " << box.left << "," << box.top << "," << box.right << ","
        << box.bottom;
    const std::vector<unsigned char> partial = pixels();
    const int paints = Rec().paints;
    g->Invalidate();
    backend.RunPending();
    ASSERT_EQ(Rec().paints, paints + 1);
    EXPECT_EQ(Rec().lastPaintBox, (RECT{0, 0, 1300, 820}));
    EXPECT_TRUE(partial == pixels()) << what;
  };
  const RECT caption{0, 0, 1300, kCaptionHeight + 2};

  Step(150, 1);
  Step(150, 1);
  expectSameAsFull(g->trialBanner, "banner frame");
  backend.MouseMove(GameHwnd(), In(g->payButton));
  expectSameAsFull(caption, "hover on pay");
  backend.MouseMove(GameHwnd(), In(g->bossKeyButton));
  expectSameAsFull(caption, "hover moves to the boss key");
  backend.MouseMove(GameHwnd(), In(g->minimizeButton));
  backend.MouseDown(GameHwnd(), In(g->minimizeButton));
  ASSERT_EQ(g->buttonState[kMinimizeButton], 2);
  expectSameAsFull(g->minimizeButton, "pressed minimise");
  backend.MouseMove(GameHwnd(), {200, 15});
  expectSameAsFull(caption, "hover off");
  // Counted before the busy worker starts: it may post its first frame at once.
  const int before = backend.WorkerPosts();
  ASSERT_TRUE(g->BeginCacheClearing());
  ASSERT_TRUE(Settle(before, 1, 2));
  expectSameAsFull(g->clearCacheButton, "busy frame");
  g->WorkerState()->clearingCache = 0;
  launcher->accountBound = 1;
  ASSERT_TRUE(WaitFor([&] {
    backend.Advance(80);
    return g->BusyFrame() == -1 && g->trialBanner == RECT{0, 0, -1, -1};
  }));
  expectSameAsFull(caption, "banner and busy indicator gone");
}
