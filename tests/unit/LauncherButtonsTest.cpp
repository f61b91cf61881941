// The launcher's skin buttons: hover, drag, clicks and what they open.
#include <gtest/gtest.h>

#include "platform/Resources.h"
#include "tests/unit/AppTestSupport.h"
#include "ui/launcher/CMainWnd.h"

namespace {

class LauncherButtonsTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    WriteFile(IniPath(), "[mrvq]\nstart=1\n");
  }
  // Kept apart from SetUp so that a test can change its surroundings before the window exists, as
  // the missing-image test does.
  void Start() {
    StartLauncher(nullptr);
    hwnd = launcher->GetSafeHwnd();
  }
  // 1 while the pointer is over the button, 0 otherwise.
  int State(int button) const { return launcher->ButtonAt(button).state; }
  HWND hwnd = kNoWindow;
};

TEST_F(LauncherButtonsTest, HoverFollowsThePointerAndCloseWinsTheOverlap) {
  Start();
  // Start-up may have pushed images already, so the test counts from here instead of expecting a
  // fixed total.
  const int pushes = backend.Window(hwnd)->layeredPushes;
  backend.MouseMove(hwnd, {975, 110});  // in both close and minimise
  EXPECT_EQ(State(CMainWnd::kClose), 1);
  EXPECT_EQ(State(CMainWnd::kMinimize), 0);
  EXPECT_EQ(backend.Window(hwnd)->cursor, platform::Cursor::kHand);
  EXPECT_EQ(backend.Window(hwnd)->layeredPushes, pushes + 1);
  backend.MouseMove(hwnd, {976, 111});  // same button: nothing repaints
  EXPECT_EQ(backend.Window(hwnd)->layeredPushes, pushes + 1);
  // Moving straight from one button to another has to clear the old one as well as light the new
  // one.
  backend.MouseMove(hwnd, {950, 110});
  EXPECT_EQ(State(CMainWnd::kClose), 0);
  EXPECT_EQ(State(CMainWnd::kMinimize), 1);
  backend.MouseMove(hwnd, {1060, 200});
  EXPECT_EQ(State(CMainWnd::kHome), 1);
  EXPECT_EQ(State(CMainWnd::kMinimize), 0);
  backend.MouseMove(hwnd, {600, 650});  // the frame outside the buttons
  for (int b = 0; b < CMainWnd::kButtonCount; ++b) EXPECT_EQ(State(b), 0);
}

TEST_F(LauncherButtonsTest, TheHandShowsOverCloseAndMinimiseOnly) {
  Start();
  const struct {
    POINT at;
    platform::Cursor cursor;
  } moves[] = {
      {{975, 110}, platform::Cursor::kHand},    // close
      {{600, 650}, platform::Cursor::kArrow},   // the frame outside the buttons
      {{950, 110}, platform::Cursor::kHand},    // minimise
      {{1060, 200}, platform::Cursor::kArrow},  // home page: a button without the hand
      {{990, 120}, platform::Cursor::kHand},    // close again
      {{1055, 360}, platform::Cursor::kArrow},  // customer service
  };
  // All rows run in one launcher and alternate between hand and arrow, so each move must change
  // the cursor the previous one left; a hand that stuck after leaving a button would fail the next
  // row.
  for (const auto& m : moves) {
    backend.MouseMove(hwnd, m.at);
    EXPECT_EQ(backend.Window(hwnd)->cursor, m.cursor) << m.at.x << "," << m.at.y;
  }
}

TEST_F(LauncherButtonsTest, ClicksNeedHoverAndAPressOnTheButton) {
  Start();
  // Release on a button that never saw the pointer: nothing.
  backend.MouseUp(hwnd, {1060, 200});
  EXPECT_TRUE(backend.openedUrls.empty());

  // Press outside the buttons drags; releasing on a button then clicks nothing.
  backend.MouseMove(hwnd, {600, 650});
  backend.MouseDown(hwnd, {600, 650});
  EXPECT_EQ(backend.Window(hwnd)->moveDrags, 1);
  backend.MouseUp(hwnd, {1060, 200});
  EXPECT_TRUE(backend.openedUrls.empty());

  // A press on a button never drags.
  backend.MouseMove(hwnd, {1060, 200});
  backend.MouseDown(hwnd, {1060, 200});
  // Still 1 from the press outside the buttons, so this press started no second drag.
  EXPECT_EQ(backend.Window(hwnd)->moveDrags, 1);
  // This release completes a real click: it opens the home page, which is the first entry of
  // `expected` below, and drops the hover, so another click needs a new move first.
  backend.MouseUp(hwnd, {1060, 200});
  EXPECT_EQ(State(CMainWnd::kHome), 0);

  const std::pair<POINT, const char*> sides[] = {
      {{1050, 420}, "http://127.0.0.1:18650/?g=mrvq"},
      {{1050, 350}, "http://127.0.0.1:18650/kefu/"},
      {{1050, 300}, "http://127.0.0.1:18650/forum.php?mod=forumdisplay&fid=190"},
  };
  std::vector<std::string> expected = {"http://127.0.0.1:18650/"};
  for (auto [p, url] : sides) {
    // Each point is clicked twice but adds one address, because the first click comes before the
    // pointer has moved there. Three rows and the home page make four entries.
    backend.Click(hwnd, p);  // no hover yet: nothing
    backend.MouseMove(hwnd, p);
    backend.Click(hwnd, p);
    expected.push_back(url);
  }
  EXPECT_EQ(backend.openedUrls, expected);
}

TEST_F(LauncherButtonsTest, CloseAsksAndMinimiseMinimises) {
  Start();
  backend.MouseMove(hwnd, {960, 120});
  backend.Click(hwnd, {960, 120});
  EXPECT_TRUE(launcher->IsIconic());

  // The answer must be queued before the click, since the question is asked while the click is
  // being handled.
  backend.messageBoxAnswers = {IDCANCEL};
  backend.MouseMove(hwnd, {1000, 120});
  backend.Click(hwnd, {1000, 120});
  // ASSERT rather than EXPECT, because the next lines index the first box.
  ASSERT_EQ(backend.messageBoxes.size(), 1u);
  EXPECT_EQ(backend.messageBoxes[0].text, "确定要退出吗？");
  EXPECT_EQ(backend.messageBoxes[0].caption, "退出提示");
  EXPECT_EQ(backend.messageBoxes[0].owner, kNoWindow);
  EXPECT_TRUE(CWnd::IsWindow(hwnd));

  backend.messageBoxAnswers = {IDOK};
  // The pointer moves again because a finished click drops the hover, as the home button shows
  // above.
  backend.MouseMove(hwnd, {1000, 120});
  backend.Click(hwnd, {1000, 120});
  EXPECT_FALSE(CWnd::IsWindow(hwnd));
}

TEST_F(LauncherButtonsTest, MissingSkinImageDrawsNothingAndTheWindowWorks) {
  const platform::ResourceBytes saved = platform::FindResource("PNG", 123);
  // If the image were not registered to begin with, the test would prove nothing and would later
  // register an empty one.
  ASSERT_FALSE(saved.empty());
  platform::UnregisterResource("PNG", 123);
  Start();
  // Put back right after Start, when the launcher has already been created without it, so that
  // later tests in this process find the image again.
  platform::RegisterResource("PNG", 123, saved);
  EXPECT_TRUE(backend.Window(hwnd)->shown);
  backend.MouseMove(hwnd, {1050, 350});
  // The button areas do not depend on the image: hover and click work at the same point as with
  // the skin present.
  EXPECT_EQ(State(CMainWnd::kService), 1);
  backend.Click(hwnd, {1050, 350});
  EXPECT_EQ(backend.openedUrls, std::vector<std::string>{"http://127.0.0.1:18650/kefu/"});
}

}  // namespace
