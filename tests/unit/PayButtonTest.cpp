// The caption's pay button, clicked as a player does: it acts on the release that ends a click
// the pointer made over it, and on no other release.
#include <gtest/gtest.h>

#include "tests/unit/GameServiceFixture.h"
#include "ui/popups/CPayWnd.h"

namespace {

class PayButtonTest : public GameServiceTest {
 protected:
  POINT Pay() { return In(Game()->payButton); }
  // What the pay button opened so far: the payment centre in the browser, or the panel.
  size_t Opened() { return backend.openedUrls.size() + (Game()->payWindow ? 1 : 0); }
};

TEST_F(PayButtonTest, OnlyTheReleaseOfAClickOverItActs) {
  Start();
  // A release that comes over the button without the pointer having been there: nothing.
  backend.MouseUp(GameHwnd(), Pay());
  backend.RunPending();
  EXPECT_EQ(Opened(), 0u);

  // The pointer comes over it and clicks: the payment centre opens, once.
  backend.MouseMove(GameHwnd(), Pay());
  backend.MouseDown(GameHwnd(), Pay());
  EXPECT_EQ(Opened(), 0u);  // the press alone does nothing
  backend.MouseUp(GameHwnd(), Pay());
  backend.RunPending();
  EXPECT_EQ(backend.openedUrls,
            std::vector<std::string>{"http://" + launcher->Hosts().payHost + "/?g=mrvq"});

  // Another release where the pointer stayed, without a press: nothing more.
  backend.MouseUp(GameHwnd(), Pay());
  backend.RunPending();
  EXPECT_EQ(Opened(), 1u);

  // The pointer leaves and comes back: the next click opens it again.
  backend.MouseMove(GameHwnd(), {200, 15});
  backend.MouseMove(GameHwnd(), Pay());
  backend.Click(GameHwnd(), Pay());
  backend.RunPending();
  EXPECT_EQ(Opened(), 2u);
}

}  // namespace
