// Shared pieces of the tests that run windows on the headless backend:
//
//   HeadlessTest  a fixture that installs a fresh HeadlessBackend for each test and leaves the
//                 platform's global state (main window, message queue, capture) clean for the
//                 next one.
//   ScriptedWnd   a window that records what it receives and whose answers and filter the test
//                 scripts with lambdas.
//   PixelAt       reads one pixel of a window record's surface.
//
// Window lifetimes: a window's native record lives in the backend, so every window must be gone
// before the backend is. Locals of a test body and members of a fixture derived from HeadlessTest
// are destroyed before HeadlessTest's own members, so they are safe as they are; windows the test
// wants kept until tear-down (heap windows made in helpers) are made with Make<T>().
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Backend.h"
#include "platform/Wnd.h"
#include "platform/headless/HeadlessBackend.h"

namespace headless_test {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { backend.Install(); }

  void TearDown() override {
    // The main window is process-wide state; left set, it would name a dead object in the next
    // test and its destruction would end that test's loop.
    SetMainWindow(nullptr);
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) (*it)->DestroyWindow();
    owned_.clear();
    CWnd::ReleaseCapture();
    // The message queue is process-wide too: whatever is still queued (a quit, messages to
    // windows now gone) is dispatched here, against this test's backend, not the next one's.
    backend.RunPending();
  }

  ~HeadlessTest() override {
    // Runs after the derived fixture's windows are gone and before the backend is: a platform
    // call after this point fails loudly instead of reaching a destroyed backend.
    platform::SetBackend(nullptr);
  }

  // A window object kept until tear-down, where it is destroyed before the backend.
  template <class W, class... Args>
  W& Make(Args&&... args) {
    auto w = std::make_unique<W>(std::forward<Args>(args)...);
    W& ref = *w;
    owned_.push_back(std::move(w));
    return ref;
  }

  platform::headless::HeadlessBackend backend;

 private:
  std::vector<std::unique_ptr<CWnd>> owned_;
};

// A window whose behaviour the test writes: every message WindowProc sees is recorded in
// `received` and offered to `onMessage` (an answer replaces DefWindowProc); every message the
// filter chain shows it is recorded in `filtered` and offered to `onFilter`.
class ScriptedWnd : public CWnd {
 public:
  explicit ScriptedWnd(std::string name = "") : name(std::move(name)) {}

  bool Create(const RECT& rect = {0, 0, 100, 100}, CWnd* owner = nullptr, DWORD style = WS_POPUP,
              DWORD exStyle = 0) {
    return CreateEx(exStyle, name, style, rect, owner);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    received.push_back({GetSafeHwnd(), message, wParam, lParam});
    if (onMessage) {
      if (std::optional<LRESULT> answer = onMessage(message, wParam, lParam)) return *answer;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

  BOOL PreTranslateMessage(MSG* msg) override {
    filtered.push_back(*msg);
    return onFilter ? onFilter(msg) : FALSE;
  }

  // The messages of one kind WindowProc has seen, in order.
  std::vector<MSG> Received(UINT message) const {
    std::vector<MSG> out;
    for (const MSG& m : received) {
      if (m.message == message) out.push_back(m);
    }
    return out;
  }
  size_t Count(UINT message) const { return Received(message).size(); }

  std::string name;
  std::vector<MSG> received;
  std::vector<MSG> filtered;
  std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> onMessage;
  std::function<BOOL(MSG*)> onFilter;
};

// One pixel of an ARGB32 image surface, as cairo stores it (premultiplied 0xAARRGGBB).
inline uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const unsigned char* row =
      cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  uint32_t pixel;
  std::memcpy(&pixel, row + 4 * x, sizeof(pixel));
  return pixel;
}

}  // namespace headless_test
