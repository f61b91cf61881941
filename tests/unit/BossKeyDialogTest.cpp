// The boss-key dialog: the key field's text and key handling, the hover, click and drag rules,
// applying a key (and a key the desktop refuses), and the game window closing under it.
#include <gtest/gtest.h>

#include "tests/unit/DialogTestSupport.h"
#include "ui/dialogs/CBosskey.h"
#include "ui/dialogs/CHotKeyEdit.h"
#include "ui/game/CSlignGame.h"

namespace {

constexpr UINT kF11 = 0x7A;
constexpr LPARAM kAltDown = LPARAM{1} << 29;

TEST(HotKeyNameTest, ModifiersThenTheKey) {
  const struct {
    UINT vk;
    UINT flags;
    const char* text;
  } cases[] = {
      {VK_F10, 0, "F10"},
      {VK_F10, HOTKEYF_CONTROL | HOTKEYF_ALT, "Ctrl + Alt + F10"},
      {'A', HOTKEYF_SHIFT, "Shift + A"},
      {VK_DELETE, HOTKEYF_ALT | HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_EXT,
       "Ctrl + Shift + Alt + Delete"},  // the extended flag is not a modifier of its own
      {'7', 0, "7"},
      {VK_NUMPAD0 + 5, HOTKEYF_CONTROL, "Ctrl + Num 5"},
      {VK_NEXT, 0, "Page Down"},
      {VK_F24, 0, "F24"},
      {VK_RETURN, 0, "Enter"},
      {VK_ESCAPE, 0, "Esc"},
      {VK_TAB, HOTKEYF_SHIFT, "Shift + Tab"},
      {0xE2, 0, "0xE2"},  // a code no key here names
      {0, 0, "无"},
      {0, HOTKEYF_CONTROL | HOTKEYF_SHIFT, "Ctrl + Shift + "},
  };
  for (const auto& c : cases) EXPECT_EQ(HotKeyName(c.vk, c.flags), c.text) << c.vk;
}

TEST(HotKeyEditTest, TakesTheNextKeyWithTheModifiersHeld) {
  constexpr UINT C = HOTKEYF_CONTROL;
  constexpr UINT S = HOTKEYF_SHIFT;
  constexpr UINT A = HOTKEYF_ALT;
  struct Key {
    UINT message;
    UINT vk;
    UINT held;  // modifiers held once the key has happened
    LPARAM lParam = 1;
  };
  const struct {
    std::vector<Key> keys;
    const char* text;
    UINT vk;
    UINT flags;
  } cases[] = {
      {{}, "F10", VK_F10, 0},
      {{{WM_KEYDOWN, VK_CONTROL, C},
        {WM_KEYDOWN, kF11, C},
        {WM_KEYUP, kF11, C},
        {WM_KEYUP, VK_CONTROL, 0}},
       "Ctrl + F11",
       kF11,
       C},
      // Held modifiers show while they are held; let go without a key, the old key is back.
      {{{WM_KEYDOWN, VK_CONTROL, C}, {WM_KEYDOWN, VK_SHIFT, C | S}}, "Ctrl + Shift + ", VK_F10, 0},
      {{{WM_KEYDOWN, VK_CONTROL, C}, {WM_KEYUP, VK_CONTROL, 0}}, "F10", VK_F10, 0},
      // What the desktop reports held counts, whatever presses the field saw or missed.
      {{{WM_KEYDOWN, kF11, C}}, "Ctrl + F11", kF11, C},
      {{{WM_KEYDOWN, VK_CONTROL, C}, {WM_KEYDOWN, 'E', 0}}, "E", 'E', 0},
      // Alt arrives as a system key; its context bit counts too.
      {{{WM_KEYDOWN, VK_MENU, A}, {WM_SYSKEYDOWN, 'X', A, 1 | kAltDown}}, "Alt + X", 'X', A},
      {{{WM_SYSKEYDOWN, 'Q', 0, 1 | kAltDown}}, "Alt + Q", 'Q', A},
      {{{WM_SYSKEYDOWN, VK_F10, 0}}, "F10", VK_F10, 0},
      // To the field itself, Enter, Escape and Tab are keys like any other.
      {{{WM_KEYDOWN, VK_RETURN, 0}}, "Enter", VK_RETURN, 0},
      {{{WM_KEYDOWN, VK_ESCAPE, 0}}, "Esc", VK_ESCAPE, 0},
      {{{WM_KEYDOWN, VK_SHIFT, S}, {WM_KEYDOWN, VK_TAB, S}, {WM_KEYUP, VK_SHIFT, 0}},
       "Shift + Tab",
       VK_TAB,
       S},
      // The last complete combination counts; modifiers let go of after it do not change it.
      {{{WM_KEYDOWN, 'A', 0}, {WM_KEYDOWN, 'B', 0}}, "B", 'B', 0},
      {{{WM_KEYDOWN, VK_CONTROL, C},
        {WM_KEYDOWN, 'C', C},
        {WM_KEYUP, VK_CONTROL, 0},
        {WM_KEYDOWN, 'D', 0}},
       "D",
       'D',
       0},
  };
  for (const auto& c : cases) {
    CHotKeyEdit field;
    field.SetHotKey(VK_F10, 0);
    for (const Key& k : c.keys) field.OnKey(k.message, k.vk, k.lParam, k.held);
    EXPECT_EQ(field.GetText(), c.text);
    EXPECT_EQ(field.VirtualKey(), c.vk) << c.text;
    EXPECT_EQ(field.Modifiers(), c.flags) << c.text;
  }
}

class BossKeyDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    StartLauncher();
    ASSERT_TRUE(parent.Create({200, 100, 1500, 920}));
    parent.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    parent.DestroyWindow();
    DialogTest::TearDown();
  }
  // Runs the dialog with `user` playing; answers the dialog's result.
  int Run(std::function<void(CBosskey&, HWND)> user) {
    CBosskey dialog(&parent);
    PlayUser([&](HWND h) { user(dialog, h); });
    return dialog.DoModal();
  }
  void Type(HWND h, std::initializer_list<UINT> keys) {
    for (UINT vk : keys) backend.Key(h, vk);
  }
  // Ctrl held while `vk` is pressed.
  void TypeCtrl(HWND h, UINT vk) {
    backend.Key(h, VK_CONTROL, false, MOD_CONTROL);
    backend.Key(h, vk, false, MOD_CONTROL);
  }
  // A game window from the launcher, as the access page opens it.
  CSlignGame* OpenGame() {
    launcher->gameUrl = "http://127.0.0.1:18650/game/";
    launcher->serverName = "一区";
    launcher->SendMessage(kMsgOpenGame);
    backend.RunPending();
    return launcher->gameWindow.get();
  }
  const platform::headless::HotKeyRecord* BossKey() const {
    for (const auto& k : backend.hotKeys) {
      if (k.id == kBossKeyId) return &k;
    }
    return nullptr;
  }
  headless_test::ScriptedWnd parent{"game"};
};

TEST_F(BossKeyDialogTest, OpensCentredOverTheGameShowingTheCurrentKey) {
  Run([&](CBosskey& d, HWND h) {
    RECT r;
    d.GetWindowRect(&r);
    EXPECT_EQ(r, (RECT{672, 425, 1027, 594}));
    EXPECT_EQ(d.closeRect, (RECT{344, 0, 355, 11}));
    EXPECT_EQ(d.okRect, (RECT{239, 73, 299, 94}));
    EXPECT_EQ(d.Field().rect, (RECT{134, 72, 225, 94}));
    EXPECT_EQ(d.Field().GetText(), "F10");  // the default setting 121
    EXPECT_TRUE(backend.Window(h)->shown);
    EXPECT_GT(backend.Window(h)->paints, 0);
  });
}

TEST_F(BossKeyDialogTest, HoverLooks) {
  const struct {
    POINT p;
    int close;
    int ok;
  } moves[] = {
      {{350, 5}, 1, 0},  {{250, 80}, 0, 1}, {{344, 0}, 1, 0},  {{354, 10}, 1, 0},
      {{355, 10}, 0, 0}, {{298, 93}, 0, 1}, {{299, 93}, 0, 0}, {{60, 80}, 0, 0},
  };
  Run([&](CBosskey& d, HWND h) {
    for (const auto& m : moves) {
      backend.MouseMove(h, m.p);
      EXPECT_EQ(d.closeState, m.close) << m.p.x << "," << m.p.y;
      EXPECT_EQ(d.okState, m.ok) << m.p.x << "," << m.p.y;
    }
  });
}

TEST_F(BossKeyDialogTest, ChangedLooksAloneAreRepainted) {
  Run([&](CBosskey& d, HWND h) {
    backend.MouseMove(h, {250, 80});
    ExpectPartialRepaintAsFull(d, h, "hover on OK");
    backend.MouseMove(h, {350, 5});
    ExpectPartialRepaintAsFull(d, h, "hover on close");
    backend.MouseMove(h, {20, 120});
    ExpectPartialRepaintAsFull(d, h, "off both");
    TypeCtrl(h, 'K');
    ExpectPartialRepaintAsFull(d, h, "a new key in the field");
  });
}

TEST_F(BossKeyDialogTest, DragsFromEveryFreePointButNotTheButtonsOrTheField) {
  const struct {
    POINT p;
    bool drags;
  } presses[] = {
      {{60, 80}, true},                                         // the prompt
      {{5, 160}, true},   {{343, 5}, true}, {{350, 5}, false},  // close
      {{250, 80}, false},                                       // OK
      {{150, 80}, false},                                       // the field
  };
  Run([&](CBosskey&, HWND h) {
    for (const auto& c : presses) {
      const int before = backend.Window(h)->moveDrags;
      backend.MouseDown(h, c.p);
      backend.MouseUp(h, {100, 150});
      EXPECT_EQ(backend.Window(h)->moveDrags - before, c.drags ? 1 : 0) << c.p.x << "," << c.p.y;
    }
  });
}

TEST_F(BossKeyDialogTest, CloseNeedsItsHoverAndChangesNothing) {
  const int result = Run([&](CBosskey&, HWND h) {
    TypeCtrl(h, kF11);
    backend.MouseUp(h, {350, 5});  // no move over it before: nothing
  });
  EXPECT_TRUE(leftOpen);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(launcher->hotKey, 121);
  Run([&](CBosskey&, HWND h) {
    TypeCtrl(h, kF11);
    backend.MouseMove(h, {350, 5});
    backend.MouseUp(h, {350, 5});
  });
  EXPECT_FALSE(leftOpen);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(launcher->hotKey, 121);
  ASSERT_NE(BossKey(), nullptr);
  EXPECT_EQ(BossKey()->vk, VK_F10);
}

TEST_F(BossKeyDialogTest, DesktopCloseIsCancel) {
  const int result = Run([&](CBosskey&, HWND h) {
    TypeCtrl(h, kF11);
    backend.RequestClose(h);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(launcher->hotKey, 121);
}

TEST_F(BossKeyDialogTest, OkWithTheSameKeyLeavesTheRegistrationAlone) {
  backend.hotKeys.clear();  // a re-registration would show up here
  const int result = Run([&](CBosskey&, HWND h) { backend.MouseUp(h, {250, 80}); });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(backend.hotKeys.empty());
  EXPECT_EQ(launcher->hotKeyName, "F10");
}

TEST_F(BossKeyDialogTest, OkRegistersTheNewKeyAndNamesIt) {
  const int result = Run([&](CBosskey& d, HWND h) {
    TypeCtrl(h, kF11);
    EXPECT_EQ(d.Field().GetText(), "Ctrl + F11");
    backend.MouseUp(h, {250, 80});  // OK reacts without a hover first
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(launcher->hotKey, (2 << 16) | static_cast<int>(kF11));
  EXPECT_EQ(launcher->hotKeyName, "Ctrl + F11");
  ASSERT_EQ(backend.hotKeys.size(), 1u);
  EXPECT_EQ(backend.hotKeys[0].hwnd, launcher->GetSafeHwnd());
  EXPECT_EQ(backend.hotKeys[0].modifiers, static_cast<UINT>(MOD_CONTROL));
  EXPECT_EQ(backend.hotKeys[0].vk, kF11);
  // The new key toggles the game; at exit it is written down.
  launcher->SendMessage(WM_CLOSE);
  EXPECT_NE(ReadFile(IniPath()).find("hotkey=131194"), std::string::npos);
  EXPECT_NE(ReadFile(IniPath()).find("hotName=Ctrl + F11"), std::string::npos);
}

TEST_F(BossKeyDialogTest, AllModifiersMapToTheRegistration) {
  Run([&](CBosskey&, HWND h) {
    backend.Key(h, 'K', /*sys=*/true, MOD_CONTROL | MOD_SHIFT | MOD_ALT);
    backend.MouseUp(h, {250, 80});
  });
  EXPECT_EQ(launcher->hotKeyName, "Ctrl + Shift + Alt + K");
  EXPECT_EQ(launcher->hotKey, (7 << 16) | 'K');
  ASSERT_NE(BossKey(), nullptr);
  EXPECT_EQ(BossKey()->modifiers, static_cast<UINT>(MOD_CONTROL | MOD_SHIFT | MOD_ALT));
}

TEST_F(BossKeyDialogTest, ARefusedKeyKeepsTheOldOneAndStays) {
  backend.refusedHotKeys = {{MOD_CONTROL, kF11}};
  const int result = Run([&](CBosskey& d, HWND h) {
    TypeCtrl(h, kF11);
    backend.MouseUp(h, {250, 80});
    ASSERT_EQ(backend.messageBoxes.size(), 1u);
    EXPECT_EQ(backend.messageBoxes[0].text, "注册热键失败");
    EXPECT_EQ(backend.messageBoxes[0].caption, "FerrinAurvane");
    EXPECT_EQ(backend.messageBoxes[0].type, MB_OK);
    // The old key is registered again and still toggles.
    EXPECT_EQ(launcher->hotKey, 121);
    ASSERT_NE(BossKey(), nullptr);
    EXPECT_EQ(BossKey()->vk, VK_F10);
    EXPECT_EQ(BossKey()->modifiers, 0u);
    // Another choice then succeeds.
    EXPECT_EQ(d.Field().GetText(), "Ctrl + F11");
    Type(h, {VK_F12});
    backend.MouseUp(h, {250, 80});
  });
  EXPECT_FALSE(leftOpen);  // it stayed after the refusal, and the second OK ended it
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(launcher->hotKey, static_cast<int>(VK_F12));
  EXPECT_EQ(launcher->hotKeyName, "F12");
  ASSERT_NE(BossKey(), nullptr);
  EXPECT_EQ(BossKey()->vk, VK_F12);
}

TEST_F(BossKeyDialogTest, AKeyEveryProgramNeedsIsRefusedAndShownAsItStands) {
  // Enter from the settings file: not registered, shown in the field as it stands.
  launcher.reset();
  backend.hotKeys.clear();
  backend.trayIcons.clear();
  StartLauncher("[mrvq]\nstart=1\nhotkey=13\nhotName=Enter\n");
  EXPECT_EQ(BossKey(), nullptr);
  const int result = Run([&](CBosskey& d, HWND h) {
    EXPECT_EQ(d.Field().GetText(), "Enter");
    // Space alone is refused as the desktop refuses a key; Ctrl + Space then registers.
    Type(h, {VK_SPACE});
    backend.MouseUp(h, {250, 80});
    ASSERT_EQ(backend.messageBoxes.size(), 1u);
    EXPECT_EQ(backend.messageBoxes[0].text, "注册热键失败");
    EXPECT_EQ(BossKey(), nullptr);
    EXPECT_EQ(launcher->hotKey, 13);
    TypeCtrl(h, VK_SPACE);
    backend.MouseUp(h, {250, 80});
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_NE(BossKey(), nullptr);
  EXPECT_EQ(BossKey()->vk, UINT{VK_SPACE});
  EXPECT_EQ(BossKey()->modifiers, static_cast<UINT>(MOD_CONTROL));
  EXPECT_EQ(launcher->hotKeyName, "Ctrl + Space");
}

TEST_F(BossKeyDialogTest, EnterAndTabReachTheFieldEscapeDoesNothing) {
  Run([&](CBosskey& d, HWND h) {
    for (UINT vk : {VK_RETURN, VK_TAB}) {
      EXPECT_TRUE(backend.Key(h, vk));  // consumed by the dialog: no filter above sees it
      EXPECT_EQ(d.Field().VirtualKey(), vk);
    }
    // Escape, alone or with a modifier, is consumed before the field: the field keeps Tab.
    EXPECT_TRUE(backend.Key(h, VK_ESCAPE));
    TypeCtrl(h, VK_ESCAPE);
    backend.Key(h, VK_CONTROL);  // Ctrl let go of
    EXPECT_EQ(d.Field().VirtualKey(), UINT{VK_TAB});
    EXPECT_EQ(d.Field().Modifiers(), 0u);
    EXPECT_EQ(d.Field().GetText(), "Tab");
    EXPECT_EQ(parent.filtered.size(), 0u);  // no key went on to the game window
    // OK with it registers Tab, never Escape.
    backend.MouseUp(h, {250, 80});
  });
  EXPECT_FALSE(leftOpen);
  ASSERT_NE(BossKey(), nullptr);
  EXPECT_EQ(BossKey()->vk, UINT{VK_TAB});
  EXPECT_EQ(launcher->hotKey, VK_TAB);
  EXPECT_TRUE(backend.messageBoxes.empty());
}

TEST_F(BossKeyDialogTest, TheGameBroughtBackBringsItsDialogToTheFront) {
  CSlignGame* game = OpenGame();
  ASSERT_NE(game, nullptr);
  const HWND gameHwnd = game->GetSafeHwnd();
  const POINT boss{game->bossKeyButton.left + 10, game->bossKeyButton.top + 10};
  PlayUser([&](HWND h) {
    // The boss key hides the game and shows it again, in front: the dialog comes with it, so
    // it is never left behind the window it keeps from input.
    backend.FireHotKey(kBossKeyId);
    EXPECT_FALSE(game->IsWindowVisible());
    const int before = backend.Window(h)->activations;
    backend.FireHotKey(kBossKeyId);
    EXPECT_TRUE(game->IsWindowVisible());
    EXPECT_GT(backend.Window(h)->activations, before);
    backend.MouseMove(h, {350, 5});
    backend.MouseUp(h, {350, 5});
  });
  backend.MouseMove(gameHwnd, boss);
  backend.MouseUp(gameHwnd, boss);
  EXPECT_FALSE(leftOpen);
  EXPECT_TRUE(CWnd::IsWindow(gameHwnd));
  launcher->PostMessage(kMsgLeaveGame);
  backend.RunPending();
  EXPECT_FALSE(CWnd::IsWindow(gameHwnd));
}

TEST_F(BossKeyDialogTest, TheGameWindowClosingUnderTheDialogLeavesNothingBehind) {
  CSlignGame* game = OpenGame();
  ASSERT_NE(game, nullptr);
  const HWND gameHwnd = game->GetSafeHwnd();
  const POINT boss{game->bossKeyButton.left + 10, game->bossKeyButton.top + 10};
  HWND dialog = kNoWindow;
  backend.onModal = [&](HWND h) {
    if (dialog != kNoWindow) return;
    dialog = h;
    // The desktop closes the game window; the leave question is answered OK.
    backend.messageBoxAnswers = {IDOK};
    backend.RequestClose(gameHwnd);
  };
  backend.MouseMove(gameHwnd, boss);
  backend.MouseUp(gameHwnd, boss);
  ASSERT_NE(dialog, kNoWindow);
  EXPECT_EQ(backend.Window(dialog), nullptr);
  EXPECT_FALSE(CWnd::IsWindow(gameHwnd));
  EXPECT_EQ(launcher->gameWindow, nullptr);
  EXPECT_TRUE(launcher->IsWindowVisible());
  EXPECT_EQ(launcher->hotKey, 121);
}

// A desktop that binds keys itself (a Wayland desktop's portal) answers later, perhaps after
// asking the player; meanwhile the dialog stays and takes no second OK.
TEST_F(BossKeyDialogTest, ADesktopAnsweringLaterEndsTheDialogWithItsNameForTheKey) {
  backend.askHotKeys = true;
  const int result = Run([&](CBosskey&, HWND h) {
    TypeCtrl(h, kF11);
    backend.MouseUp(h, {250, 80});
    backend.MouseUp(h, {250, 80});  // a second OK while the desktop asks the player
    backend.RunPending();
    ASSERT_NE(BossKey(), nullptr);
    EXPECT_TRUE(BossKey()->asked);
    EXPECT_EQ(BossKey()->description, "老板键");
    EXPECT_TRUE(backend.messageBoxes.empty());
    // The desktop bound it, under a name of its own.
    EXPECT_TRUE(backend.AnswerHotKey(kBossKeyId, true, "CTRL+F11"));
    backend.RunPending();
  });
  EXPECT_FALSE(leftOpen);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(launcher->hotKey, (2 << 16) | static_cast<int>(kF11));
  EXPECT_EQ(launcher->hotKeyName, "CTRL+F11");
  // Opened again, the field names the key as the desktop does, until another key is typed.
  Run([&](CBosskey& d, HWND h) {
    EXPECT_EQ(d.Field().GetText(), "CTRL+F11");
    Type(h, {VK_F12});
    EXPECT_EQ(d.Field().GetText(), "F12");
    backend.RequestClose(h);
  });
  launcher->SendMessage(WM_CLOSE);
  EXPECT_NE(ReadFile(IniPath()).find("hotName=CTRL+F11"), std::string::npos);
}

TEST_F(BossKeyDialogTest, ADesktopRefusingLaterKeepsTheOldKeyAndStays) {
  backend.askHotKeys = true;
  // The key registered at the start is the desktop's too; it named none.
  ASSERT_TRUE(backend.AnswerHotKey(kBossKeyId, true));
  backend.RunPending();
  EXPECT_EQ(launcher->hotKeyName, "F10");
  const int result = Run([&](CBosskey&, HWND h) {
    TypeCtrl(h, kF11);
    backend.MouseUp(h, {250, 80});
    backend.RunPending();
    EXPECT_TRUE(backend.messageBoxes.empty());
    EXPECT_TRUE(backend.AnswerHotKey(kBossKeyId, false));  // the player cancelled
    backend.RunPending();
    ASSERT_EQ(backend.messageBoxes.size(), 1u);
    EXPECT_EQ(backend.messageBoxes[0].text, "注册热键失败");
    EXPECT_EQ(launcher->hotKey, 121);
    ASSERT_NE(BossKey(), nullptr);
    EXPECT_EQ(BossKey()->vk, VK_F10);
    EXPECT_EQ(BossKey()->modifiers, 0u);
    // The dialog takes another choice, which the desktop binds.
    Type(h, {VK_F12});
    backend.MouseUp(h, {250, 80});
    backend.RunPending();
    backend.AnswerHotKey(kBossKeyId, true);
    backend.RunPending();
  });
  EXPECT_FALSE(leftOpen);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(launcher->hotKey, static_cast<int>(VK_F12));
  EXPECT_EQ(launcher->hotKeyName, "F12");  // the desktop named none: the field's name
}

TEST_F(BossKeyDialogTest, TheDesktopsNameForTheKeyItHoldsBecomesTheKeysName) {
  launcher.reset();
  backend.hotKeys.clear();
  backend.trayIcons.clear();
  backend.askHotKeys = true;
  StartLauncher();
  ASSERT_NE(BossKey(), nullptr);
  EXPECT_EQ(launcher->hotKeyName, "F10");
  backend.AnswerHotKey(kBossKeyId, true, "Shift+B");  // the player chose another key there
  backend.RunPending();
  EXPECT_EQ(launcher->hotKeyName, "Shift+B");
  EXPECT_EQ(launcher->hotKey, 121);
}

}  // namespace
