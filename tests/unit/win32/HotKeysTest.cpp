// Global hot keys through RegisterHotKey: a typed key reaching the platform window as WM_HOTKEY,
// and the registrations the system refuses. The shards of a run share one Wine desktop, where a
// combination is global: each test uses combinations of its own.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/win32/Win32HotKeys.h"
#include "tests/support/win32/NativeInput.h"
#include "tests/unit/HeadlessFixture.h"

namespace {

using headless_test::ScriptedWnd;
using platform::HotKeyResult;
using platform::win32::HotKeys;

class Win32HotKeysTest : public headless_test::HeadlessTest {
 protected:
  // Runs the native and the platform messages until `window` has `count` WM_HOTKEY.
  bool WaitForHotKeys(const ScriptedWnd& window, size_t count, int timeoutMs = 5000) {
    return wintest::PumpNativeUntil(
        [&] {
          backend.RunPending();
          return window.Count(WM_HOTKEY) >= count;
        },
        timeoutMs);
  }
};

TEST_F(Win32HotKeysTest, ATypedKeyReachesItsWindowUntilUnregistered) {
  ScriptedWnd a("a"), b("b");
  ASSERT_TRUE(a.Create());
  ASSERT_TRUE(b.Create());
  HotKeys keys;
  // One id for two windows: each must still hear its own key only.
  ASSERT_EQ(keys.RegisterHotKey(a.GetSafeHwnd(), 1224, MOD_CONTROL | MOD_ALT, UINT{'J'}, "老板键"),
            HotKeyResult::kRegistered);
  ASSERT_EQ(keys.RegisterHotKey(b.GetSafeHwnd(), 1224, MOD_SHIFT | MOD_ALT, UINT{'J'}, "老板键"),
            HotKeyResult::kRegistered);
  EXPECT_EQ(keys.HotKeyTrigger(a.GetSafeHwnd(), 1224), "");

  ASSERT_TRUE(wintest::TypeKey(MOD_SHIFT | MOD_ALT, UINT{'J'}));
  ASSERT_TRUE(WaitForHotKeys(b, 1)) << "no WM_HOTKEY for the typed key";
  const MSG press = b.Received(WM_HOTKEY)[0];
  EXPECT_EQ(press.wParam, 1224u);
  EXPECT_EQ(press.lParam, MAKELPARAM(MOD_SHIFT | MOD_ALT, UINT{'J'}));
  EXPECT_EQ(a.Count(WM_HOTKEY), 0u);

  ASSERT_TRUE(wintest::TypeKey(MOD_CONTROL | MOD_ALT, UINT{'J'}));
  ASSERT_TRUE(WaitForHotKeys(a, 1));
  EXPECT_EQ(a.Received(WM_HOTKEY)[0].lParam, MAKELPARAM(MOD_CONTROL | MOD_ALT, UINT{'J'}));

  EXPECT_TRUE(keys.UnregisterHotKey(a.GetSafeHwnd(), 1224));
  EXPECT_FALSE(keys.UnregisterHotKey(a.GetSafeHwnd(), 1224));
  ASSERT_TRUE(wintest::TypeKey(MOD_CONTROL | MOD_ALT, UINT{'J'}));
  // b's key, typed after it, arriving shows the first press was delivered (or dropped) by then.
  ASSERT_TRUE(wintest::TypeKey(MOD_SHIFT | MOD_ALT, UINT{'J'}));
  ASSERT_TRUE(WaitForHotKeys(b, 2));
  EXPECT_EQ(a.Count(WM_HOTKEY), 1u);
  EXPECT_TRUE(keys.UnregisterHotKey(b.GetSafeHwnd(), 1224));
}

TEST_F(Win32HotKeysTest, RefusalsLeaveNothingRegistered) {
  ScriptedWnd window("w");
  ASSERT_TRUE(window.Create());
  const HWND hwnd = window.GetSafeHwnd();
  HotKeys keys;
  // The combination held by another hot key: a native window of its own, as another program's
  // would be.
  HotKeys other;
  ASSERT_EQ(other.RegisterHotKey(hwnd, 1, MOD_CONTROL | MOD_SHIFT, UINT{'K'}, ""),
            HotKeyResult::kRegistered);
  ASSERT_EQ(keys.RegisterHotKey(hwnd, 2, MOD_ALT | MOD_SHIFT, UINT{'K'}, ""),
            HotKeyResult::kRegistered);

  struct Case {
    const char* what;
    int id;
    UINT modifiers;
    UINT vk;
  };
  const Case refused[] = {
      {"held by another hot key", 3, MOD_CONTROL | MOD_SHIFT, UINT{'K'}},
      {"the same window and id again", 2, MOD_CONTROL | MOD_ALT | MOD_SHIFT, UINT{'K'}},
      {"the Windows key", 4, 0x0008 /* MOD_WIN */ | MOD_CONTROL, UINT{'K'}},
      {"no key", 5, MOD_CONTROL, 0},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keys.RegisterHotKey(hwnd, c.id, c.modifiers, c.vk, ""), HotKeyResult::kRefused);
  }
  EXPECT_FALSE(keys.UnregisterHotKey(hwnd, 4));
  // Id 2 still has its own key, and nothing the refusals tried is held.
  EXPECT_EQ(other.RegisterHotKey(hwnd, 6, MOD_CONTROL | MOD_ALT | MOD_SHIFT, UINT{'K'}, ""),
            HotKeyResult::kRegistered);
  EXPECT_EQ(other.RegisterHotKey(hwnd, 7, MOD_ALT | MOD_SHIFT, UINT{'K'}, ""),
            HotKeyResult::kRefused);

  // Once the other lets go, the key is free.
  ASSERT_TRUE(other.UnregisterHotKey(hwnd, 1));
  EXPECT_EQ(keys.RegisterHotKey(hwnd, 3, MOD_CONTROL | MOD_SHIFT, UINT{'K'}, ""),
            HotKeyResult::kRegistered);
}

TEST_F(Win32HotKeysTest, KeysGoWithTheirOwner) {
  ScriptedWnd window("w");
  ASSERT_TRUE(window.Create());
  {
    HotKeys keys;
    ASSERT_EQ(keys.RegisterHotKey(window.GetSafeHwnd(), 1224, MOD_CONTROL | MOD_ALT, UINT{'L'}, ""),
              HotKeyResult::kRegistered);
  }
  HotKeys again;
  EXPECT_EQ(again.RegisterHotKey(window.GetSafeHwnd(), 1224, MOD_CONTROL | MOD_ALT, UINT{'L'}, ""),
            HotKeyResult::kRegistered);
}

}  // namespace
