// The settings dialog: the first-use defaults, the option, hover, click and drag rules, OK and
// the ways out that change nothing, and the dialog from the tray (once, however often it is
// asked for) with the launcher acting on the choice at once.
#include <gtest/gtest.h>

#include <set>

#include "tests/unit/DialogTestSupport.h"
#include "ui/dialogs/CMessage.h"

namespace {

// Runs the settings dialog modally over a started launcher and compares three things: the dialog's
// own fields while it is open, the modal result, and the launcher's closeType and autoStart
// afterwards. Input goes through the headless backend as mouse, key and tray events in client
// coordinates. Most tests go through Run; the tray tests let the launcher open the dialog itself,
// so they hook the modal loop through the backend or PlayUser instead.
class SettingsDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    StartLauncher();
  }
  // The script must be in place before DoModal, which returns only once the dialog has ended. The
  // callback gets the dialog to read its fields and the handle to send input to. A script that
  // leaves the dialog open still returns: the desktop's close ends it, leftOpen is set and the
  // result is IDCANCEL.
  int Run(std::function<void(CMessage&, HWND)> user) {
    CMessage dialog(launcher.get());
    PlayUser([&](HWND h) { user(dialog, h); });
    return dialog.DoModal();
  }
  // Live windows titled as the settings dialog.
  int SettingsWindows() const {
    int n = 0;
    // Probes handle values one by one and skips those with no window, so a window with a handle of
    // 10000 or more would not be counted.
    for (uint64_t i = 1; i < 10000; ++i) {
      const auto* w = backend.Window(HWND{i});
      if (w != nullptr && w->title == CMessage::kTitle) ++n;
    }
    return n;
  }
};

// Each point is the centre of its rectangle in LayoutAndPlace, e.g. the exit mark {42, 67, 54, 79}
// gives 48, 73. If the layout moves, these must move with it.
constexpr POINT kExitMark{48, 73};
constexpr POINT kTrayMark{48, 93};
constexpr POINT kStartMark{48, 143};
constexpr POINT kOk{175, 177};
constexpr POINT kCancel{255, 177};
constexpr POINT kClose{320, 17};

// closeType 0 is what marks first use: with autoStart 0 it shows start with the system as on,
// while closeType 1 or 2 with autoStart 0 shows it as off. 1 selects the tray and 2 selects exit.
TEST_F(SettingsDialogTest, OptionsFromTheLaunchersValues) {
  const struct {
    int closeType;
    int autoStart;
    int exit;
    int tray;
    int start;
  } cases[] = {
      {0, 0, 0, 1, 1},  // first use: hide to the tray and start with the system are suggested
      {2, 0, 1, 0, 0}, {2, 1, 1, 0, 1}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1},
  };
  for (const auto& c : cases) {
    launcher->closeType = c.closeType;
    launcher->autoStart = c.autoStart;
    Run([&](CMessage& d, HWND) {
      EXPECT_EQ(d.exitAtOnce, c.exit) << c.closeType << " " << c.autoStart;
      EXPECT_EQ(d.minimizeToTray, c.tray) << c.closeType << " " << c.autoStart;
      EXPECT_EQ(d.startWithSystem, c.start) << c.closeType << " " << c.autoStart;
    });
    EXPECT_EQ(launcher->closeType, c.closeType);  // the desktop's close changed nothing
    EXPECT_EQ(launcher->autoStart, c.autoStart);
  }
}

TEST_F(SettingsDialogTest, LayoutAndPlace) {
  Run([&](CMessage& d, HWND h) {
    RECT r;
    d.GetWindowRect(&r);
    // (1920 - 340) / 2 = 790 and (1080 - 200) / 2 = 440.
    EXPECT_EQ(r, (RECT{790, 440, 1130, 640}));  // centred on the 1920 x 1080 screen
    EXPECT_EQ(d.titleBar, (RECT{0, 0, 340, 30}));
    EXPECT_EQ(d.closeRect, (RECT{315, 12, 325, 22}));
    EXPECT_EQ(d.okRect, (RECT{140, 165, 210, 189}));
    EXPECT_EQ(d.cancelRect, (RECT{220, 165, 290, 189}));
    EXPECT_EQ(d.exitMark, (RECT{42, 67, 54, 79}));
    EXPECT_EQ(d.trayMark, (RECT{42, 87, 54, 99}));
    EXPECT_EQ(d.startMark, (RECT{42, 137, 54, 149}));
    EXPECT_TRUE(backend.Window(h)->shown);
  });
}

TEST_F(SettingsDialogTest, FirstUseOkStoresTrayAndAutoStart) {
  launcher->closeType = 0;
  launcher->autoStart = 0;
  // A release alone is enough for OK, with no hover before it, unlike Cancel. No option is
  // clicked, so the suggested choices are what gets stored.
  EXPECT_EQ(Run([&](CMessage&, HWND h) { backend.MouseUp(h, kOk); }), IDOK);
  EXPECT_EQ(launcher->closeType, 1);
  EXPECT_EQ(launcher->autoStart, 1);
}

TEST_F(SettingsDialogTest, MarksToggleOnlyInsideTheirTwelvePixels) {
  // The rows run in one dialog, each starting from the state the row before left, so their order
  // matters. Right and bottom edges are exclusive: x 54 misses the exit mark {42, 67, 54, 79},
  // while 42, 67 hits it, and 53, 148 hits the last row of the start mark.
  const struct {
    POINT click;
    int exit;
    int tray;
    int start;
  } steps[] = {
      {kTrayMark, 1, 0, 0},  // the selected mark selects the other one
      {kTrayMark, 0, 1, 0},  {kExitMark, 1, 0, 0}, {kExitMark, 0, 1, 0},
      {kStartMark, 0, 1, 1}, {{100, 73}, 0, 1, 1},  // the label "直接退出" does nothing
      {{100, 143}, 0, 1, 1}, {{41, 73}, 0, 1, 1},  {{54, 73}, 0, 1, 1},
      {{42, 67}, 1, 0, 1},   {{53, 148}, 1, 0, 0},
  };
  launcher->closeType = 1;
  launcher->autoStart = 0;
  Run([&](CMessage& d, HWND h) {
    for (const auto& s : steps) {
      backend.Click(h, s.click);
      SCOPED_TRACE(testing::Message() << s.click.x << "," << s.click.y);
      EXPECT_EQ(d.exitAtOnce, s.exit);
      EXPECT_EQ(d.minimizeToTray, s.tray);
      EXPECT_EQ(d.startWithSystem, s.start);
    }
  });
  // The last steps left exit selected, which OK would have stored as 2; ending without OK keeps 1.
  EXPECT_EQ(launcher->closeType, 1);
}

TEST_F(SettingsDialogTest, HoverLooksKeepTheOthersUntilThePointerLeavesThemAll) {
  // The moves build on each other: going from close to OK leaves close lit, and only a point on
  // none of the three clears them. The last point, x 290, is the exclusive right edge of Cancel,
  // so it counts as outside.
  const struct {
    POINT p;
    int close;
    int ok;
    int cancel;
  } moves[] = {
      {kClose, 1, 0, 0},     {kOk, 1, 1, 0},     {kCancel, 1, 1, 1},
      {{100, 120}, 0, 0, 0}, {kCancel, 0, 0, 1}, {{290, 177}, 0, 0, 0},
  };
  Run([&](CMessage& d, HWND h) {
    for (const auto& m : moves) {
      backend.MouseMove(h, m.p);
      SCOPED_TRACE(testing::Message() << m.p.x << "," << m.p.y);
      EXPECT_EQ(d.closeState, m.close);
      EXPECT_EQ(d.okState, m.ok);
      EXPECT_EQ(d.cancelState, m.cancel);
    }
  });
}

TEST_F(SettingsDialogTest, ChangedLooksAloneAreRepainted) {
  Run([&](CMessage& d, HWND h) {
    backend.MouseMove(h, kClose);
    ExpectPartialRepaintAsFull(d, h, "hover on close");
    backend.MouseMove(h, kOk);
    ExpectPartialRepaintAsFull(d, h, "hover on OK as well");
    // Two buttons are lit by now, so this single move changes both looks at once.
    backend.MouseMove(h, {100, 120});
    ExpectPartialRepaintAsFull(d, h, "off every button");
    // One click changes two marks, since selecting one close choice clears the other.
    backend.Click(h, kTrayMark);
    ExpectPartialRepaintAsFull(d, h, "the other close choice");
    backend.Click(h, kStartMark);
    ExpectPartialRepaintAsFull(d, h, "start with the system");
  });
}

TEST_F(SettingsDialogTest, DraggedByItsTitleBarOnly) {
  // The title bar is {0, 0, 340, 30}, so y 29 and x 339 still drag and y 30 does not. The close
  // button lies inside the bar but is excluded from dragging.
  const struct {
    POINT p;
    bool drags;
  } presses[] = {
      {{100, 10}, true},  {{0, 29}, true},     {{339, 0}, true},   {kClose, false},
      {{100, 30}, false}, {{100, 120}, false}, {kExitMark, false},
  };
  Run([&](CMessage&, HWND h) {
    for (const auto& c : presses) {
      // The count runs on over all presses, so each one is judged by its increase.
      const int before = backend.Window(h)->moveDrags;
      backend.MouseDown(h, c.p);
      EXPECT_EQ(backend.Window(h)->moveDrags - before, c.drags ? 1 : 0) << c.p.x << "," << c.p.y;
    }
  });
}

TEST_F(SettingsDialogTest, OnlyOkChangesTheLaunchersValues) {
  const struct {
    const char* way;
    std::function<void(platform::headless::HeadlessBackend&, HWND)> out;
    // -1 is no dialog result; it marks a way that should leave the dialog open.
    int result;
  } ways[] = {
      {"Cancel without hover", [](auto& b, HWND h) { b.MouseUp(h, kCancel); }, -1},
      {"Cancel",
       [](auto& b, HWND h) {
         b.MouseMove(h, kCancel);
         b.MouseUp(h, kCancel);
       },
       IDCANCEL},
      {"close",
       [](auto& b, HWND h) {
         b.MouseMove(h, kClose);
         b.MouseUp(h, kClose);
       },
       IDCANCEL},
      {"Escape", [](auto& b, HWND h) { b.Key(h, VK_ESCAPE); }, IDCANCEL},
      {"desktop close", [](auto& b, HWND h) { b.RequestClose(h); }, IDCANCEL},
      {"Enter", [](auto& b, HWND h) { b.Key(h, VK_RETURN); }, IDOK},
      {"OK", [](auto& b, HWND h) { b.MouseUp(h, kOk); }, IDOK},
  };
  for (const auto& w : ways) {
    // Reset for every way, because Enter and OK store new values.
    launcher->closeType = 2;
    launcher->autoStart = 0;
    const int result = Run([&](CMessage&, HWND h) {
      // Both clicks move the choices away from the stored 2 and 0, so a way out that wrongly
      // stored them would show.
      backend.Click(h, kTrayMark);
      backend.Click(h, kStartMark);
      w.out(backend, h);
    });
    SCOPED_TRACE(w.way);
    // Cancel without its hover leaves the dialog open; the desktop's close then ends it.
    EXPECT_EQ(leftOpen, w.result == -1);
    EXPECT_EQ(result, w.result == -1 ? IDCANCEL : w.result);
    EXPECT_EQ(launcher->closeType, w.result == IDOK ? 1 : 2);
    EXPECT_EQ(launcher->autoStart, w.result == IDOK ? 1 : 0);
  }
}

TEST_F(SettingsDialogTest, FromTheTrayOnceAndTheLauncherHidesToTheTrayAtOnce) {
  launcher->closeType = 2;
  launcher->autoStart = 0;
  std::set<HWND> seen;
  int windows = 0;
  backend.onModal = [&](HWND h) {
    // Acts once per window; a second dialog would have a new handle and make the set larger than
    // one.
    if (!seen.insert(h).second) return;
    EXPECT_EQ(backend.Window(h)->title, CMessage::kTitle);
    EXPECT_EQ(OpenSettings()->GetSafeHwnd(), h);
    // Asked for again while it is open: still the one dialog, brought to the front.
    const int activations = backend.Window(h)->activations;
    backend.menuChoice = kCmdSettings;
    backend.ClickTray(WM_RBUTTONDOWN);
    // Counted while the dialog is open and checked after it has ended.
    windows = SettingsWindows();
    EXPECT_GT(backend.Window(h)->activations, activations);
    backend.Click(h, kTrayMark);
    backend.MouseUp(h, kOk);
  };
  backend.menuChoice = kCmdSettings;
  backend.ClickTray(WM_RBUTTONDOWN);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(OpenSettings(), nullptr);
  EXPECT_EQ(launcher->closeType, 1);
  // The launcher's close now hides it to the tray.
  launcher->SendMessage(WM_CLOSE);
  // With closeType 1 the window survives WM_CLOSE and is only hidden.
  EXPECT_NE(launcher->GetSafeHwnd(), kNoWindow);
  EXPECT_FALSE(launcher->IsWindowVisible());
  EXPECT_EQ(backend.trayIcons.size(), 1u);
}

TEST_F(SettingsDialogTest, OverTheLauncherHiddenInTheTrayTheLauncherStaysHidden) {
  launcher->closeType = 1;
  launcher->SendMessage(WM_CLOSE);
  ASSERT_FALSE(launcher->IsWindowVisible());
  const HWND hwnd = launcher->GetSafeHwnd();
  // Taken after hiding and before the tray click, so activations by the menu or the dialog would
  // show as a difference.
  const int activations = backend.Window(hwnd)->activations;
  PlayUser([&](HWND h) { backend.Key(h, VK_ESCAPE); });
  backend.menuChoice = kCmdSettings;
  backend.ClickTray(WM_RBUTTONDOWN);
  // Escape ended the dialog, not the desktop's close.
  EXPECT_FALSE(leftOpen);
  // Neither the menu nor the dialog's end brought the hidden launcher to the front (which would
  // show it).
  EXPECT_EQ(backend.Window(hwnd)->activations, activations);
  EXPECT_FALSE(launcher->IsWindowVisible());
}

}  // namespace
