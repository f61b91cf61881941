// A full repaint of the game window's caption at 1300 × 820 (background in two stretched parts,
// logo, every button frame, the title), through the double-buffered pipeline, next to the same
// pipeline copying a plain fill: the least a buffered paint of that size costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Wnd.h"
#include "platform/headless/HeadlessBackend.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/skin/SkinPaint.h"

namespace {

// A launcher with a game open, in a temporary folder playing the program's folder.
struct OpenGame {
  OpenGame() {
    char pattern[] = "/tmp/mrvq-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    dir = pattern;
    backend.modulePath = dir + "/mrxolbendifavq";
    backend.env = {{"HOME", dir}};
    backend.Install();
    std::ofstream(dir + "/static.ini") << "[mrvq]\nstart=1\n";
    launcher = std::make_unique<CMainWnd>(-1);
    SetMainWindow(launcher.get());
    launcher->gameMaximized = 0;
    launcher->gameUrl = "http://127.0.0.1:18650/game/play/?server=12";
    launcher->serverName = "12服 星陨之地";
    launcher->SendMessage(kMsgOpenGame);
    backend.RunPending();
    game = launcher->gameWindow.get();
    if (game == nullptr) std::abort();
  }
  ~OpenGame() {
    SetMainWindow(nullptr);
    launcher->PostMessage(kMsgLeaveGame);
    backend.RunPending();
    launcher.reset();
    std::filesystem::remove_all(dir);
  }
  platform::headless::HeadlessBackend backend;
  std::string dir;
  std::unique_ptr<CMainWnd> launcher;
  CWnd* game = nullptr;
};

void BM_GameCaptionRepaint(benchmark::State& state) {
  OpenGame g;
  for (auto _ : state) {
    g.game->Invalidate();
    g.game->UpdateWindow();
  }
  benchmark::DoNotOptimize(g.backend.Window(g.game->GetSafeHwnd())->paints);
}
BENCHMARK(BM_GameCaptionRepaint)->Unit(benchmark::kMicrosecond);

// The floor: a window of the same size whose paint is one fill through the same pipeline.
class FillWnd : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) {
      PaintBuffered(*this, [](cairo_t* cr) { FillSkinRect(cr, 0xFF202040, {0, 0, 1300, 820}); });
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

void BM_BufferedFillRepaint(benchmark::State& state) {
  platform::headless::HeadlessBackend backend;
  backend.Install();
  FillWnd wnd;
  if (!wnd.CreateEx(0, "fill", WS_POPUP, {0, 0, 1300, 820}, nullptr)) std::abort();
  wnd.ShowWindow(SW_SHOW);
  for (auto _ : state) {
    wnd.Invalidate();
    wnd.UpdateWindow();
  }
  wnd.DestroyWindow();
}
BENCHMARK(BM_BufferedFillRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
