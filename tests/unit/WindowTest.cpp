// Windows on the headless backend: the key and mouse filter chain, show and move notifications,
// owned windows, caption drags, dialogs, painting and per-pixel-alpha images.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Platform.h"
#include "tests/unit/HeadlessFixture.h"

namespace {

using headless_test::PixelAt;
using headless_test::ScriptedWnd;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A message that is neither key nor mouse input. The tests post it to follow an ordinary queued
// message through the filters, and to show that an owner blocked by a modal dialog still gets its
// messages.
constexpr UINT kPing = WM_USER + 1;

class WindowTest : public headless_test::HeadlessTest {
 protected:
  // Looks the window up afresh on each call, so a caller sees the backend's present state. A
  // missing record marks the test as failed but cannot end it, since gtest's ASSERT macros need a
  // void function; the static empty record keeps the returned reference valid while the caller
  // reads on.
  const platform::headless::WindowRecord& Record(const CWnd& w) {
    const platform::headless::WindowRecord* rec = backend.Window(w.GetSafeHwnd());
    if (rec == nullptr) ADD_FAILURE() << "no native window";
    static const platform::headless::WindowRecord kNone;
    return rec != nullptr ? *rec : kNone;
  }
};

// Makes each window log its name when its filter sees `message`; the window named `consumer`
// consumes it.
void LogFilters(std::vector<ScriptedWnd*> windows, std::vector<std::string>* log, UINT message,
                const std::string& consumer = "") {
  for (ScriptedWnd* w : windows) {
    // The window logs itself before it decides, so a consumer appears in the log too. Only the
    // pointer to `log` is copied, so the vector must outlive every message the windows filter.
    // With the default empty `consumer` none of the named windows matches, and each filter lets
    // the message pass.
    w->onFilter = [w, log, message, consumer](MSG* msg) -> BOOL {
      if (msg->message != message) return FALSE;
      log->push_back(w->name);
      return w->name == consumer ? TRUE : FALSE;
    };
  }
}

TEST_F(WindowTest, FilterChainRunsFromTheTargetUpToTheMainWindow) {
  ScriptedWnd main("main"), top("top"), mid("mid"), target("target");
  ASSERT_TRUE(main.Create());
  ASSERT_TRUE(top.Create());
  ASSERT_TRUE(mid.Create({0, 0, 50, 50}, &top));
  // The owners run target, mid, top and stop there. `main` owns none of them, so it sees the
  // message only because SetMainWindow names it as the chain's last stop.
  ASSERT_TRUE(target.Create({0, 0, 20, 20}, &mid));
  SetMainWindow(&main);
  std::vector<std::string> log;

  // Keys, mouse input and posted messages all take the same way.
  for (UINT message : {WM_KEYDOWN, WM_MOUSEMOVE, kPing}) {
    SCOPED_TRACE(message);
    log.clear();
    LogFilters({&main, &top, &mid, &target}, &log, message);
    if (message == WM_KEYDOWN) {
      EXPECT_FALSE(backend.Key(target.GetSafeHwnd(), 'A'));
    } else if (message == WM_MOUSEMOVE) {
      backend.MouseMove(target.GetSafeHwnd(), {3, 4});
    } else {
      // A posted message waits in the queue, so the filters see it only once RunPending takes it
      // out. The key and the mouse move go through the chain within the backend call itself.
      target.PostMessage(kPing);
      backend.RunPending();
    }
    EXPECT_THAT(log, ElementsAre("target", "mid", "top", "main"));
    // No filter consumed the message, so after the whole chain it must still arrive at its target,
    // exactly once.
    EXPECT_EQ(target.Count(message), 1u);
    EXPECT_EQ(target.filtered.back().hwnd, target.GetSafeHwnd());
  }

  // With the main window among the owners it sees the message once, in its place.
  ScriptedWnd popup("popup");
  // Here `main` is both the popup's owner and the main window. A chain that simply added the main
  // window at its end would log popup, main, main.
  ASSERT_TRUE(popup.Create({0, 0, 10, 10}, &main));
  log.clear();
  LogFilters({&main, &popup}, &log, WM_KEYDOWN);
  backend.Key(popup.GetSafeHwnd(), 'A');
  EXPECT_THAT(log, ElementsAre("popup", "main"));
}

TEST_F(WindowTest, AConsumingFilterEndsTheChain) {
  ScriptedWnd main("main"), owner("owner"), target("target");
  ASSERT_TRUE(main.Create());
  ASSERT_TRUE(owner.Create());
  ASSERT_TRUE(target.Create({0, 0, 20, 20}, &owner));
  SetMainWindow(&main);

  struct Case {
    const char* consumer;
    std::vector<std::string> seen;
  } cases[] = {
      {"target", {"target"}},
      {"owner", {"target", "owner"}},
      {"main", {"target", "owner", "main"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.consumer);
    std::vector<std::string> log;
    // The target lives through all the cases and keeps what it received. Without this the key
    // release of one round would be counted again in the next, and the WM_KEYUP check would find 2
    // instead of 1.
    target.received.clear();
    LogFilters({&main, &owner, &target}, &log, WM_KEYDOWN, c.consumer);
    EXPECT_TRUE(backend.Key(target.GetSafeHwnd(), VK_F10));
    EXPECT_EQ(log, c.seen);
    EXPECT_EQ(target.Count(WM_KEYDOWN), 0u);
    EXPECT_EQ(target.Count(WM_KEYUP), 1u) << "the release is its own message";
  }
}

TEST_F(WindowTest, AFilterThatDestroysWindowsOfTheChainIsSafe) {
  // Who destroys what from its filter: the target itself; the target's object deleted by the
  // owner or by the main window; the owner's owner, which takes the whole chain with it.
  enum class Act { kTargetDestroysItself, kOwnerDeletesTarget, kMainDeletesTarget, kOwnerKillsTop };
  struct Case {
    Act act;
    std::vector<std::string> seen;
  } cases[] = {
      {Act::kTargetDestroysItself, {"target"}},
      {Act::kOwnerDeletesTarget, {"target", "owner"}},
      {Act::kMainDeletesTarget, {"target", "owner", "top", "main"}},
      {Act::kOwnerKillsTop, {"target", "owner"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.act));
    ScriptedWnd main("main"), top("top"), owner("owner");
    ASSERT_TRUE(main.Create());
    ASSERT_TRUE(top.Create());
    ASSERT_TRUE(owner.Create({0, 0, 50, 50}, &top));
    auto target = std::make_unique<ScriptedWnd>("target");
    ASSERT_TRUE(target->Create({0, 0, 20, 20}, &owner));
    // Taken now because two of the acts delete the object, after which only the bare handle can
    // still be asked about.
    const HWND targetHwnd = target->GetSafeHwnd();
    SetMainWindow(&main);

    std::vector<std::string> log;
    LogFilters({&main, &top, &owner, target.get()}, &log, WM_KEYDOWN);
    // The window whose filter does the damage. Both kOwnerDeletesTarget and kOwnerKillsTop act
    // from `owner`, so they share the last branch.
    ScriptedWnd* actor = c.act == Act::kTargetDestroysItself ? target.get()
                         : c.act == Act::kMainDeletesTarget  ? &main
                                                             : &owner;
    // The logging filter is copied and called from the new one, so the actor is still logged
    // before it destroys anything. The copy is captured by value because the assignment below
    // replaces the original.
    auto logOnly = actor->onFilter;
    actor->onFilter = [&, logOnly](MSG* msg) -> BOOL {
      logOnly(msg);
      if (msg->message != WM_KEYDOWN) return FALSE;
      switch (c.act) {
        case Act::kTargetDestroysItself:
          // Only the native window goes; the object, and with it the filter now running, stays
          // alive. The chain must end here, so the log holds just the target.
          target->DestroyWindow();
          break;
        case Act::kOwnerDeletesTarget:
        case Act::kMainDeletesTarget:
          // Deletes the object whose key press is being filtered. The running filter belongs to
          // `owner` or `main`, so it does not delete itself. When `main` does it the chain is
          // already complete, and only the delivery to the target is left to be dropped.
          target.reset();
          break;
        case Act::kOwnerKillsTop:
          // `top` owns `owner`, which owns `target`, so all three windows go at once. Neither
          // `top` nor `main` may see the message after that, which leaves target and owner in the
          // log.
          top.DestroyWindow();
          break;
      }
      // The message is not consumed, so whatever stops the chain or the delivery is the loss of
      // the windows and not the filter's answer.
      return FALSE;
    };
    backend.Key(targetHwnd, 'A');
    EXPECT_EQ(log, c.seen);
    EXPECT_FALSE(CWnd::IsWindow(targetHwnd));
    // The object is still there when only its window was destroyed, and it must not have received
    // the key.
    if (target) {
      EXPECT_EQ(target->Count(WM_KEYDOWN), 0u);
    }
    // `main` ends with this round, so the main window pointer is cleared before it would dangle
    // into the next one.
    SetMainWindow(nullptr);
  }
}

TEST_F(WindowTest, ShowWindowNotifiesOnlyChanges) {
  ScriptedWnd w("w");
  ASSERT_TRUE(w.Create({0, 0, 10, 10}, nullptr, WS_POPUP | WS_VISIBLE));
  EXPECT_TRUE(w.IsWindowVisible());
  EXPECT_EQ(w.ShowWindow(SW_SHOW), TRUE) << "answers whether it was visible";
  w.ShowWindow(SW_MINIMIZE);
  EXPECT_TRUE(w.IsIconic());
  w.ShowWindow(SW_HIDE);
  EXPECT_EQ(w.ShowWindow(SW_HIDE), FALSE);
  w.ShowWindow(SW_RESTORE);

  std::vector<WPARAM> shows;
  for (const MSG& m : w.Received(WM_SHOWWINDOW)) shows.push_back(m.wParam);
  // One entry for each real change: shown at creation, hidden, shown by the restore. SW_SHOW on a
  // visible window, the minimise and the second SW_HIDE add nothing.
  EXPECT_THAT(shows, ElementsAre(TRUE, FALSE, TRUE));
  EXPECT_FALSE(w.IsIconic());
  EXPECT_TRUE(Record(w).shown);
}

TEST_F(WindowTest, MoveWindowNotifiesOnlyChanges) {
  ScriptedWnd w("w");
  ASSERT_TRUE(w.Create({0, 0, 100, 50}));
  struct Case {
    RECT to;
    bool moved;
    bool sized;
  } cases[] = {
      {{0, 0, 100, 50}, false, false}, {{10, 0, 110, 50}, true, false},
      {{10, 0, 130, 60}, false, true}, {{10, 0, 130, 80}, false, true},  // taller only
      {{-5, 7, 5, 17}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to.left << "," << c.to.top << " " << c.to.Width());
    w.received.clear();
    w.MoveWindow(c.to);
    std::vector<MSG> moves = w.Received(WM_MOVE), sizes = w.Received(WM_SIZE);
    ASSERT_EQ(moves.size(), c.moved ? 1u : 0u);
    ASSERT_EQ(sizes.size(), c.sized ? 1u : 0u);
    if (c.moved) {
      // The coordinates travel as 16-bit halves, so a negative left edge must survive the packing:
      // (-5, 7) becomes 0x0007FFFB.
      EXPECT_EQ(moves[0].lParam, MAKELPARAM(c.to.left, c.to.top));
    }
    if (c.sized) {
      EXPECT_EQ(sizes[0].lParam, MAKELPARAM(c.to.Width(), c.to.Height()));
    }
    RECT r;
    w.GetWindowRect(&r);
    EXPECT_EQ(r, c.to);
    EXPECT_EQ(Record(w).rect, c.to);
  }

  // The desktop moving the window reports the same way, and only what changed.
  w.received.clear();
  // The last case left the window 10 by 10, and this rectangle is 10 by 10 as well, so only its
  // place changes.
  platform::dispatch::Geometry(w.GetSafeHwnd(), {20, 30, 30, 40});
  EXPECT_EQ(w.Count(WM_MOVE), 1u);
  EXPECT_EQ(w.Count(WM_SIZE), 0u);
}

TEST_F(WindowTest, DestroyingAWindowDestroysTheWindowsItOwns) {
  // A self-deleting popup in the middle of the tree, as popups that free themselves on close are.
  class SelfDeleting : public ScriptedWnd {
   public:
    using ScriptedWnd::ScriptedWnd;

   protected:
    // The object goes while its owner is still working through the windows it owns. The owner must
    // not touch it again, and must still get to `later`, which was created after it.
    void PostNcDestroy() override { delete this; }
  };
  ScriptedWnd owner("owner"), grandchild("grandchild"), later("later"), stranger("stranger");
  // On the heap because it deletes itself. The pointer is dead once `owner` is destroyed, so the
  // checks below use the saved handle and leave the child out of the message counts.
  auto* child = new SelfDeleting("child");
  ASSERT_TRUE(owner.Create());
  ASSERT_TRUE(child->Create({0, 0, 10, 10}, &owner));
  ASSERT_TRUE(grandchild.Create({0, 0, 10, 10}, child));
  ASSERT_TRUE(later.Create({0, 0, 10, 10}, &owner));
  ASSERT_TRUE(stranger.Create());
  const HWND childHwnd = child->GetSafeHwnd(), grandchildHwnd = grandchild.GetSafeHwnd();

  // The owner's WM_DESTROY still finds the windows it owns alive, so it can tidy them up.
  bool ownedAliveAtDestroy = false;
  owner.onMessage = [&](UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The grandchild is the deepest window of the tree. Had the owned windows been destroyed
    // before the owner's WM_DESTROY, its handle would be dead here.
    if (m == WM_DESTROY) ownedAliveAtDestroy = CWnd::IsWindow(grandchildHwnd);
    return std::nullopt;
  };
  EXPECT_TRUE(owner.DestroyWindow());
  EXPECT_TRUE(ownedAliveAtDestroy);

  for (HWND h : {childHwnd, grandchildHwnd, later.GetSafeHwnd()}) {
    EXPECT_FALSE(CWnd::IsWindow(h));
    EXPECT_EQ(backend.Window(h), nullptr);
  }
  for (const ScriptedWnd* w : {&grandchild, &later}) {
    EXPECT_EQ(w->Count(WM_DESTROY), 1u) << w->name;
    EXPECT_EQ(w->Count(WM_NCDESTROY), 1u) << w->name;
  }
  EXPECT_TRUE(CWnd::IsWindow(stranger.GetSafeHwnd()));
  EXPECT_FALSE(owner.DestroyWindow()) << "a second destroy does nothing";
}

TEST_F(WindowTest, SystemMoveCommandStartsAMoveDrag) {
  ScriptedWnd w("w");
  ASSERT_TRUE(w.Create({0, 0, 100, 100}, nullptr, WS_POPUP | WS_VISIBLE));
  // What a caption's press handler sends: SC_MOVE with the caption's hit code in the low bits.
  w.SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  EXPECT_EQ(Record(w).moveDrags, 1);

  // A maximised window stays where it is.
  w.ShowWindow(SW_MAXIMIZE);
  w.SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  EXPECT_EQ(Record(w).moveDrags, 1);
}

TEST_F(WindowTest, APressTakesTheWayTheHitTestAnswers) {
  struct Case {
    LRESULT hit;
    DWORD style;
    int moveDrags;
    std::vector<int> resizeDrags;
    // Whether the press arrives as a plain WM_LBUTTONDOWN. Caption and edge hits are used up by
    // the window frame, even where no resize may start.
    bool buttonDown;
  } cases[] = {
      {HTCLIENT, 0, 0, {}, true},
      {HTNOWHERE, 0, 0, {}, true},
      {HTCAPTION, 0, 1, {}, false},
      {HTBOTTOMRIGHT, WS_THICKFRAME, 0, {HTBOTTOMRIGHT}, false},
      {HTLEFT, WS_THICKFRAME, 0, {HTLEFT}, false},
      {HTBOTTOMRIGHT, 0, 0, {}, false},  // a fixed-size window has edges but no resizing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hit);
    ScriptedWnd w("w");
    LPARAM hitTestPoint = 0;
    w.onMessage = [&](UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
      if (m != WM_NCHITTEST) return std::nullopt;
      hitTestPoint = lp;
      return c.hit;
    };
    // A new window for every case, so the drag counters start from zero. Its corner at (100, 200)
    // keeps screen and client points apart: a press at client (5, 6) is hit-tested at (105, 206).
    ASSERT_TRUE(w.Create({100, 200, 300, 300}, nullptr, WS_POPUP | WS_VISIBLE | c.style));
    backend.MouseDown(w.GetSafeHwnd(), {5, 6});
    EXPECT_EQ(hitTestPoint, MAKELPARAM(105, 206)) << "hit tests take screen points";
    EXPECT_EQ(Record(w).moveDrags, c.moveDrags);
    EXPECT_EQ(Record(w).resizeDrags, c.resizeDrags);
    const std::vector<MSG> downs = w.Received(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), c.buttonDown ? 1u : 0u);
    if (c.buttonDown) {
      EXPECT_EQ(downs[0].lParam, MAKELPARAM(5, 6)) << "the button message takes client points";
      EXPECT_NE(downs[0].wParam & MK_LBUTTON, 0u);
    }
  }
}

TEST_F(WindowTest, DoubleClickOnTheCaptionMaximisesAndRestores) {
  ScriptedWnd w("w");
  w.onMessage = [](UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCHITTEST) return HTCAPTION;
    return std::nullopt;
  };
  ASSERT_TRUE(w.Create({0, 0, 100, 100}, nullptr, WS_POPUP | WS_VISIBLE | WS_MAXIMIZEBOX));
  backend.DoubleClick(w.GetSafeHwnd(), {5, 5});
  EXPECT_TRUE(w.IsZoomed());
  backend.DoubleClick(w.GetSafeHwnd(), {5, 5});
  EXPECT_FALSE(w.IsZoomed());
  // Both double clicks were spent on the caption, so the window never got them as client input.
  EXPECT_EQ(w.Count(WM_LBUTTONDBLCLK), 0u);
}

TEST_F(WindowTest, CaptureEndsWithItsWindow) {
  auto first = std::make_unique<ScriptedWnd>("first");
  ASSERT_TRUE(first->Create());
  first->SetCapture();
  EXPECT_TRUE(Record(*first).captured);
  // The capture must be given up together with the window. What follows shows that the next window
  // can take the mouse and let it go again as usual.
  first.reset();  // closed while it held the mouse

  ScriptedWnd second("second");
  ASSERT_TRUE(second.Create());
  second.SetCapture();
  EXPECT_TRUE(Record(second).captured);
  CWnd::ReleaseCapture();
  EXPECT_FALSE(Record(second).captured);
}

class TestDialog : public CDialog {
 public:
  std::vector<std::string> calls;
  std::vector<UINT> keys;  // key presses WindowProc saw

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Return and Escape are turned into OnOK and OnCancel by the dialog's filter before delivery,
    // so a key recorded here is one the filter let through.
    if (message == WM_KEYDOWN) keys.push_back(static_cast<UINT>(wParam));
    return CDialog::WindowProc(message, wParam, lParam);
  }

 protected:
  BOOL OnInitDialog() override {
    calls.push_back("init");
    return TRUE;
  }
  void OnOK() override {
    calls.push_back("ok");
    // The base call does the actual closing; without it the dialog would only log the answer and
    // stay open.
    CDialog::OnOK();
  }
  void OnCancel() override {
    calls.push_back("cancel");
    CDialog::OnCancel();
  }
};

TEST_F(WindowTest, ModelessDialogAnswersReturnAndEscape) {
  struct Case {
    UINT vk;
    const char* call;  // nullptr: the key reaches the dialog's WindowProc
  } cases[] = {{VK_RETURN, "ok"}, {VK_ESCAPE, "cancel"}, {'A', nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create("modeless", WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, nullptr));
    EXPECT_FALSE(dlg.IsModal());
    // Kept because the dialog forgets its handle once it closes, while the check below needs the
    // old one.
    const HWND hwnd = dlg.GetSafeHwnd();
    const bool consumed = backend.Key(hwnd, c.vk);
    if (c.call != nullptr) {
      EXPECT_TRUE(consumed);
      EXPECT_THAT(dlg.calls, ElementsAre("init", c.call));
      EXPECT_THAT(dlg.keys, IsEmpty());
      EXPECT_FALSE(CWnd::IsWindow(hwnd)) << "a modeless dialog ends by going away";
    } else {
      EXPECT_FALSE(consumed);
      EXPECT_THAT(dlg.calls, ElementsAre("init"));
      EXPECT_THAT(dlg.keys, ElementsAre(c.vk));
    }
  }

  // Return pressed in a window the dialog owns belongs to that window.
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create("modeless", WS_POPUP, {0, 0, 50, 50}, nullptr));
  ScriptedWnd inner("inner");
  ASSERT_TRUE(inner.Create({0, 0, 10, 10}, &dlg));
  // The filter chain runs from `inner` up to its owner, so the dialog does see this Return. It
  // must look at the message's target and leave the key alone, or it would close as if OK had been
  // chosen.
  backend.Key(inner.GetSafeHwnd(), VK_RETURN);
  EXPECT_TRUE(CWnd::IsWindow(dlg.GetSafeHwnd()));
  EXPECT_EQ(inner.Count(WM_KEYDOWN), 1u);
}

TEST_F(WindowTest, ModalDialogReturnsItsResultAndBlocksItsOwner) {
  ScriptedWnd owner("owner");
  ASSERT_TRUE(owner.Create({0, 0, 200, 200}, nullptr, WS_POPUP | WS_VISIBLE));
  struct Case {
    const char* how;
    int result;
  } cases[] = {{"return", IDOK}, {"escape", IDCANCEL}, {"end", 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TestDialog dlg;
    int waits = 0;
    // The backend calls this while DoModal waits, so everything inside happens with the dialog up.
    // It has to end the dialog itself, by key or by EndDialog. `waits` shows that DoModal waited
    // once.
    backend.onModal = [&](HWND top) {
      ++waits;
      ASSERT_EQ(top, dlg.GetSafeHwnd());
      EXPECT_TRUE(dlg.IsModal());
      EXPECT_TRUE(dlg.IsWindowVisible());

      // The owner gets no input, not even through its filter; messages still reach it.
      owner.received.clear();
      owner.filtered.clear();
      // Answers true although no filter consumed the key: input the modal block swallows counts as
      // handled.
      EXPECT_TRUE(backend.Key(owner.GetSafeHwnd(), 'A'));
      backend.Click(owner.GetSafeHwnd(), {5, 5});
      owner.PostMessage(kPing);
      backend.RunPending();
      EXPECT_EQ(owner.Count(WM_KEYDOWN) + owner.Count(WM_LBUTTONDOWN) + owner.Count(WM_NCHITTEST),
                0u);
      // The posted kPing may pass through the owner's filter, so only key messages are ruled out
      // here.
      for (const MSG& m : owner.filtered) EXPECT_FALSE(IsKeyMessage(m.message));
      EXPECT_EQ(owner.Count(kPing), 1u);

      // A window the dialog owns takes input.
      ScriptedWnd tip("tip");
      ASSERT_TRUE(tip.Create({0, 0, 10, 10}, &dlg));
      backend.Key(tip.GetSafeHwnd(), 'B');
      EXPECT_EQ(tip.Count(WM_KEYDOWN), 1u);

      if (c.result == IDOK) backend.Key(top, VK_RETURN);
      if (c.result == IDCANCEL) backend.Key(top, VK_ESCAPE);
      if (c.result == 42) dlg.EndDialog(42);
    };
    const int activations = Record(owner).activations;
    EXPECT_EQ(dlg.DoModal("modal", WS_POPUP, {10, 10, 60, 60}, &owner), c.result);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(dlg.GetSafeHwnd(), kNoWindow);
    EXPECT_FALSE(dlg.IsModal());
    // The count grows over the owner's whole life, so it is compared with the value read just
    // before DoModal.
    EXPECT_GT(Record(owner).activations, activations) << "the owner comes back to the front";

    owner.received.clear();
    backend.Key(owner.GetSafeHwnd(), 'A');
    EXPECT_EQ(owner.Count(WM_KEYDOWN), 1u) << "input flows again";
  }
  // The hook refers to `dlg` and `waits` of the loop, which no longer exist, so it must not be
  // called again.
  backend.onModal = nullptr;
}

TEST_F(WindowTest, ModalDialogEndsWhenTheDesktopClosesItsOwner) {
  // A close request is not input, so the modal block does not stop it; the owner takes its
  // dialog with it and DoModal comes back without a result.
  ScriptedWnd owner("owner");
  ASSERT_TRUE(owner.Create({0, 0, 200, 200}, nullptr, WS_POPUP | WS_VISIBLE));
  SetMainWindow(&owner);
  TestDialog dlg;
  backend.onModal = [&](HWND) { backend.RequestClose(owner.GetSafeHwnd()); };
  // The answer is the same -1 as for a dialog that could not be made, so a caller cannot tell the
  // two apart.
  EXPECT_EQ(dlg.DoModal("modal", WS_POPUP, {10, 10, 60, 60}, &owner), -1);
  backend.onModal = nullptr;
  EXPECT_EQ(owner.GetSafeHwnd(), kNoWindow);
  EXPECT_EQ(dlg.GetSafeHwnd(), kNoWindow);
  // The quit was already asked for while the dialog was up. The loop must still find it when it
  // starts afterwards, and return instead of waiting.
  EXPECT_EQ(platform::RunMessageLoop(), 0) << "the main window went, so the loop ends";
  EXPECT_EQ(backend.quitCode, 0);
}

TEST_F(WindowTest, ModalDialogThatCannotBeMadeAnswersMinusOne) {
  class Refused : public TestDialog {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      // Answering WM_CREATE with -1 makes the window's creation fail. That comes before
      // OnInitDialog, so not even "init" is logged and the modal wait never begins.
      return message == WM_CREATE ? -1 : TestDialog::WindowProc(message, wParam, lParam);
    }
  };
  Refused dlg;
  bool waited = false;
  backend.onModal = [&](HWND) { waited = true; };
  EXPECT_EQ(dlg.DoModal("refused", WS_POPUP, {0, 0, 10, 10}, nullptr), -1);
  EXPECT_FALSE(waited);
  EXPECT_THAT(dlg.calls, IsEmpty());
  EXPECT_FALSE(dlg.IsModal());
}

TEST_F(WindowTest, ADialogWhoseInitialisationFailsIsGoneButStillItsCreators) {
  // A dialog that deletes itself once its window is gone, and whose initialisation fails: it
  // refuses (its window still up), or destroys its own window first. Either way creation
  // answers false, the window is gone and the object is left for its creator to delete.
  class FailingInit : public TestDialog {
   public:
    explicit FailingInit(bool destroyFirst) : destroyFirst_(destroyFirst) {}

   protected:
    BOOL OnInitDialog() override {
      TestDialog::OnInitDialog();
      // Here the window is already gone when FALSE is returned, so the failing creation must cope
      // with having nothing left to destroy.
      if (destroyFirst_) DestroyWindow();
      return FALSE;
    }

   private:
    bool destroyFirst_;
  };
  class Failing : public FailingInit {
   public:
    Failing(bool destroyFirst, bool* deleted) : FailingInit(destroyFirst), deleted_(deleted) {}
    // The flag lives outside the object, so the test can still read it after the deletion.
    ~Failing() override { *deleted_ = true; }

   protected:
    // Must not run when creation fails. If it did, the creator would be left with a dead pointer
    // and its own `delete` would be the second one.
    void PostNcDestroy() override { delete this; }

   private:
    bool* deleted_;
  };
  for (bool destroyFirst : {false, true}) {
    SCOPED_TRACE(destroyFirst ? "destroys its window" : "refuses");
    bool deleted = false;
    auto* modeless = new Failing(destroyFirst, &deleted);
    EXPECT_FALSE(modeless->Create("failing", WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, nullptr));
    EXPECT_FALSE(deleted);
    EXPECT_EQ(modeless->GetSafeHwnd(), kNoWindow);
    EXPECT_THAT(modeless->calls, ElementsAre("init"));
    delete modeless;
    EXPECT_TRUE(deleted);

    FailingInit modal(destroyFirst);
    bool waited = false;
    backend.onModal = [&](HWND) { waited = true; };
    EXPECT_EQ(modal.DoModal("failing", WS_POPUP, {0, 0, 10, 10}, nullptr), -1);
    backend.onModal = nullptr;
    EXPECT_FALSE(waited);
    EXPECT_EQ(modal.GetSafeHwnd(), kNoWindow);
  }

  // Once made, the dialog's end is its own: destroying the window deletes the object.
  class SelfDeleting : public TestDialog {
   public:
    explicit SelfDeleting(bool* deleted) : deleted_(deleted) {}
    ~SelfDeleting() override { *deleted_ = true; }

   protected:
    void PostNcDestroy() override { delete this; }

   private:
    bool* deleted_;
  };
  bool deleted = false;
  auto* made = new SelfDeleting(&deleted);
  ASSERT_TRUE(made->Create("made", WS_POPUP, {0, 0, 10, 10}, nullptr));
  made->DestroyWindow();
  EXPECT_TRUE(deleted);
}

TEST_F(WindowTest, PaintDrawsOnTheWindowSurface) {
  ScriptedWnd w("w");
  // The paint handler reads these by reference, so the test can change the colour between paints
  // and tell an old picture from a new one.
  double red = 1, blue = 0;
  w.onMessage = [&](UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    CPaintDC dc(&w);
    cairo_set_source_rgb(dc.cr(), red, 0, blue);
    cairo_paint(dc.cr());
    return 0;
  };
  ASSERT_TRUE(w.Create({0, 0, 8, 4}));
  backend.RunPending();
  EXPECT_EQ(Record(w).paints, 0) << "hidden windows are not painted";

  w.ShowWindow(SW_SHOW);
  backend.RunPending();
  EXPECT_EQ(Record(w).paints, 1);
  // (7, 3) is the last pixel of the 8 by 4 surface, so the paint covered all of it. The value is
  // ARGB: opaque red.
  EXPECT_EQ(PixelAt(Record(w).surface, 7, 3), 0xFFFF0000u);

  // WM_PAINT sent by hand draws nowhere; an invalidated window repaints on the next round.
  red = 0;
  blue = 1;
  w.SendMessage(WM_PAINT);
  // Still red although the handler has just run with blue, so nothing it drew reached the surface.
  EXPECT_EQ(PixelAt(Record(w).surface, 0, 0), 0xFFFF0000u);
  w.Invalidate();
  backend.RunPending();
  EXPECT_EQ(PixelAt(Record(w).surface, 0, 0), 0xFF0000FFu);
}

TEST_F(WindowTest, UpdateLayeredWindowShowsTheImage) {
  ScriptedWnd w("w");
  ASSERT_TRUE(w.Create({0, 0, 8, 4}, nullptr, WS_POPUP | WS_VISIBLE));
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 4);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgba(cr, 0, 0.5, 0, 0.5);  // half-transparent: premultiplied in the image
  cairo_paint(cr);
  cairo_destroy(cr);
  // Read back from the image instead of being worked out, so the test does not depend on how cairo
  // rounds one half. The two checks below make sure the pixel is truly translucent; an opaque or
  // empty one would not show whether alpha survives.
  const uint32_t expected = PixelAt(image, 3, 2);
  ASSERT_GT(expected >> 24, 0u);
  ASSERT_LT(expected >> 24, 0xFFu);

  w.UpdateLayeredWindow(image);
  // The caller gives up its image at once, so the pixels compared below must come from what the
  // window itself holds.
  cairo_surface_destroy(image);
  EXPECT_NE(w.GetExStyle() & WS_EX_LAYERED, 0u);
  EXPECT_EQ(Record(w).layeredPushes, 1);
  EXPECT_EQ(PixelAt(Record(w).surface, 3, 2), expected);
  EXPECT_EQ(PixelAt(Record(w).surface, 7, 0), expected);
}

}  // namespace
