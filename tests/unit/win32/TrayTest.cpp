// The notification-area icon through Shell_NotifyIconW (Wine's shell stands in for Explorer's),
// its clicks reaching the platform window, the taskbar's re-creation, and the pop-up menu.
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Platform.h"
#include "platform/Resources.h"
#include "platform/win32/Win32Tray.h"
#include "platform/win32/api/Tray.h"
#include "tests/support/win32/NativeInput.h"
#include "tests/support/win32/WinTestSupport.h"
#include "tests/unit/HeadlessFixture.h"

namespace {

using headless_test::ScriptedWnd;
using platform::win32::Tray;

constexpr UINT kNotify = WM_USER + 100;

class Win32TrayTest : public headless_test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    if (wintest::HasNotificationArea()) return;
    // tests/windows/test_tray.sh runs these on a display of its own and sets the variable, so
    // there they cannot pass by skipping.
    if (!wintest::GetEnv("MRVQ_WIN_DISPLAY_TESTS").empty()) {
      FAIL() << "no notification area, with a display to show it on";
    }
    GTEST_SKIP() << "Wine without a display has no notification area "
                    "(tests/windows/test_tray.sh runs these with a display)";
  }

  // Runs the native and the platform messages until `done`.
  bool Pump(const std::function<bool()>& done, int timeoutMs = 5000) {
    return wintest::PumpNativeUntil(
        [&] {
          backend.RunPending();
          return done();
        },
        timeoutMs);
  }
};

TEST_F(Win32TrayTest, IconsComeAndGoWithTheShell) {
  ScriptedWnd window("w");
  ASSERT_TRUE(window.Create());
  const HWND hwnd = window.GetSafeHwnd();
  const std::span<const unsigned char> png = platform::FindResource("ICON", 5);
  ASSERT_FALSE(png.empty());
  const unsigned char notPng[] = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
  Tray tray;
  // The program's icon, no picture and a broken one (both shown as the system's icon).
  ASSERT_TRUE(tray.AddTrayIcon(hwnd, 5, kNotify, png, "FerrinAurvane", {}));
  ASSERT_TRUE(tray.AddTrayIcon(hwnd, 6, kNotify, {}, "", {}));
  ASSERT_TRUE(tray.AddTrayIcon(hwnd, 7, kNotify, notPng, std::string(300, 'x'), {}));
  const intptr_t native = tray.NativeWindow();
  ASSERT_NE(native, 0);
  // The shell's ids are the tray's own, one an icon in order.
  EXPECT_TRUE(wintest::ShellHasIcon(native, 1));
  EXPECT_TRUE(wintest::ShellHasIcon(native, 2));
  EXPECT_TRUE(wintest::ShellHasIcon(native, 3));
  // The same window and id again replaces the icon.
  EXPECT_TRUE(tray.AddTrayIcon(hwnd, 5, kNotify, {}, "again", {}));
  EXPECT_FALSE(wintest::ShellHasIcon(native, 4));

  EXPECT_TRUE(tray.RemoveTrayIcon(hwnd, 6));
  EXPECT_FALSE(wintest::ShellHasIcon(native, 2));
  EXPECT_FALSE(tray.RemoveTrayIcon(hwnd, 6));
  EXPECT_FALSE(tray.RemoveTrayIcon(kNoWindow, 5));

  // A new taskbar knows none of them until the tray adds them again.
  ASSERT_TRUE(wintest::ShellDeleteIcon(native, 1));
  ASSERT_TRUE(wintest::ShellDeleteIcon(native, 3));
  ASSERT_TRUE(wintest::SendTaskbarCreated(native));
  EXPECT_TRUE(wintest::ShellHasIcon(native, 1));
  EXPECT_TRUE(wintest::ShellHasIcon(native, 3));
  EXPECT_FALSE(wintest::ShellHasIcon(native, 2));
}

TEST_F(Win32TrayTest, TheShellsClicksReachTheIconsWindow) {
  ScriptedWnd a("a"), b("b");
  ASSERT_TRUE(a.Create());
  ASSERT_TRUE(b.Create());
  Tray tray;
  ASSERT_TRUE(tray.AddTrayIcon(a.GetSafeHwnd(), 5, kNotify, {}, "a", {}));
  ASSERT_TRUE(tray.AddTrayIcon(b.GetSafeHwnd(), 5, kNotify + 1, {}, "b", {}));
  const intptr_t native = tray.NativeWindow();
  // What the shell posts: its id of the icon, and the mouse message. Movements are not passed on.
  ASSERT_TRUE(wintest::PostNative(native, w32::kTrayCallbackMessage, 2, WM_MOUSEMOVE));
  ASSERT_TRUE(wintest::PostNative(native, w32::kTrayCallbackMessage, 2, WM_RBUTTONDOWN));
  ASSERT_TRUE(wintest::PostNative(native, w32::kTrayCallbackMessage, 1, WM_LBUTTONDBLCLK));
  ASSERT_TRUE(Pump([&] { return a.Count(kNotify) > 0; }));
  ASSERT_EQ(b.Count(kNotify + 1), 1u);
  EXPECT_EQ(b.Received(kNotify + 1)[0].wParam, 5u);
  EXPECT_EQ(b.Received(kNotify + 1)[0].lParam, WM_RBUTTONDOWN);
  ASSERT_EQ(a.Count(kNotify), 1u);
  EXPECT_EQ(a.Received(kNotify)[0].wParam, 5u);
  EXPECT_EQ(a.Received(kNotify)[0].lParam, WM_LBUTTONDBLCLK);

  // A click that comes after its icon went is dropped.
  ASSERT_TRUE(tray.RemoveTrayIcon(a.GetSafeHwnd(), 5));
  ASSERT_TRUE(wintest::PostNative(native, w32::kTrayCallbackMessage, 1, WM_RBUTTONDOWN));
  ASSERT_TRUE(wintest::PostNative(native, w32::kTrayCallbackMessage, 2, WM_LBUTTONDBLCLK));
  ASSERT_TRUE(Pump([&] { return b.Count(kNotify + 1) == 2; }));
  EXPECT_EQ(a.Count(kNotify), 1u);
}

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::vector<unsigned char>*>(closure)->insert(
      static_cast<std::vector<unsigned char>*>(closure)->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

TEST(Win32TrayIconTest, PngBecomesStraightAlphaPixelsScaledToFit) {
  // 4 x 2: the left half opaque blue-grey, the right half green at half coverage.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgb(cr, 0x20 / 255.0, 0x40 / 255.0, 0x80 / 255.0);
  cairo_rectangle(cr, 0, 0, 2, 2);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0, 1, 0, 0x80 / 255.0);
  cairo_rectangle(cr, 2, 0, 2, 2);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<unsigned char> png;
  ASSERT_EQ(cairo_surface_write_to_png_stream(image, &AppendPng, &png), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(image);

  const w32::IconPixels icon = platform::win32::TrayIconPixels(png, 8);
  ASSERT_EQ(icon.width, 8);
  ASSERT_EQ(icon.height, 8);
  ASSERT_EQ(icon.argb.size(), 64u);
  const auto at = [&](int x, int y) { return icon.argb[static_cast<size_t>(y) * 8 + x]; };
  // Twice the size, centred: rows 2 to 5; the rows above and below stay empty.
  for (int x = 0; x < 8; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(at(x, 0), 0u);
    EXPECT_EQ(at(x, 7), 0u);
  }
  EXPECT_EQ(at(0, 2), 0xFF204080u) << "the edge keeps its colour";
  EXPECT_EQ(at(1, 4), 0xFF204080u);
  EXPECT_EQ(at(6, 3), 0x8000FF00u) << "colours are straight, not premultiplied";
  EXPECT_EQ(at(7, 5), 0x8000FF00u);

  const unsigned char notPng[] = {'n', 'o', 't'};
  EXPECT_TRUE(platform::win32::TrayIconPixels(notPng, 8).argb.empty());
  EXPECT_TRUE(platform::win32::TrayIconPixels({}, 8).argb.empty());
}

// Waits on another thread for the menu to show, then types `keys` to it.
std::thread MenuTyper(std::vector<uint32_t> keys) {
  return std::thread([keys] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    intptr_t menu = 0;
    while ((menu = wintest::ShownMenu()) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (uint32_t key : keys) {
      if (menu != 0) wintest::PostKey(menu, key);
    }
  });
}

TEST_F(Win32TrayTest, TheMenusChoiceIsPostedToItsOwner) {
  ScriptedWnd owner("owner");
  ASSERT_TRUE(owner.Create());
  Tray tray;
  const std::vector<platform::MenuItem> items = {
      {40005, "隐藏/显示(F10)"}, {40006, "清除缓存"}, {40010, "设置"}, {40007, "退出"}};

  std::thread typer = MenuTyper({VK_DOWN, VK_DOWN, VK_RETURN});
  tray.TrackPopupMenu(owner.GetSafeHwnd(), items, {200, 200});
  typer.join();
  EXPECT_EQ(wintest::ShownMenu(), 0) << "the menu stayed";
  backend.RunPending();
  ASSERT_EQ(owner.Count(WM_COMMAND), 1u);
  EXPECT_EQ(owner.Received(WM_COMMAND)[0].wParam, 40006u);

  // Closed without a choice: nothing is posted.
  typer = MenuTyper({VK_ESCAPE});
  tray.TrackPopupMenu(owner.GetSafeHwnd(), items, {200, 200});
  typer.join();
  backend.RunPending();
  EXPECT_EQ(owner.Count(WM_COMMAND), 1u);
}

}  // namespace
