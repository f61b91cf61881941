// One hover repaint of the launcher: its 1194 × 725 image rebuilt from the background and the six
// button frames and pushed through the per-pixel-alpha pipeline, next to a plain memcpy of the
// same 3.46 MB, the least any whole-image update can cost. The full rebuild (every pixel
// composed again, as after a change of background) is measured too.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Wnd.h"
#include "platform/headless/HeadlessBackend.h"
#include "ui/skin/SkinPaint.h"

namespace {

constexpr int kWidth = 1194;
constexpr int kHeight = 725;

// The committed skin image of `id`, from the source tree.
SkinImage SkinFromSource(int id) {
  std::string here = __FILE__;
  const std::string path =
      here.substr(0, here.rfind("/bench/")) + "/res/skin/" + std::to_string(id) + ".png";
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  SkinImage image = DecodeSkinImage(bytes.data(), bytes.size(), StripOrientation::kVertical);
  if (image.empty()) std::abort();
  return image;
}

// The launcher's window and images, its buttons in painting order.
struct Launcher {
  Launcher() {
    backend.Install();
    if (!wnd.CreateEx(0, "launcher", WS_POPUP, {0, 0, kWidth, kHeight}, nullptr)) std::abort();
    buttons = {{{941, 103, 979, 136}, &minimize, 0},  {{972, 103, 1010, 136}, &close, 0},
               {{1044, 174, 1108, 238}, &home, 0},    {{1040, 397, 1090, 447}, &topUp, 0},
               {{1026, 334, 1076, 384}, &service, 0}, {{1040, 272, 1090, 322}, &forum, 0}};
  }
  ~Launcher() {
    wnd.DestroyWindow();
    platform::SetBackend(nullptr);
  }
  // The pointer moves onto the next button: it lights up, the others go back to normal.
  void HoverNext() {
    hovered = (hovered + 1) % static_cast<int>(buttons.size());
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i) buttons[i].state = i == hovered;
  }

  platform::headless::HeadlessBackend backend;
  CWnd wnd;
  SkinImage background = SkinFromSource(109), close = SkinFromSource(104),
            minimize = SkinFromSource(112), home = SkinFromSource(124), topUp = SkinFromSource(122),
            service = SkinFromSource(123), forum = SkinFromSource(121);
  std::vector<SkinButton> buttons;
  LayeredPainter painter;
  int hovered = 0;
};

void BM_SkinLauncherHoverRepaint(benchmark::State& state) {
  Launcher launcher;
  launcher.painter.Paint(launcher.wnd, launcher.background, launcher.buttons);
  for (auto _ : state) {
    launcher.HoverNext();
    launcher.painter.Paint(launcher.wnd, launcher.background, launcher.buttons);
    benchmark::DoNotOptimize(launcher.painter.image());
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_SkinLauncherHoverRepaint)->Unit(benchmark::kMicrosecond);

void BM_SkinLauncherFullRepaint(benchmark::State& state) {
  Launcher launcher;
  for (auto _ : state) {
    launcher.HoverNext();
    launcher.painter.Invalidate();
    launcher.painter.Paint(launcher.wnd, launcher.background, launcher.buttons);
    benchmark::DoNotOptimize(launcher.painter.image());
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_SkinLauncherFullRepaint)->Unit(benchmark::kMicrosecond);

// The baseline: copying the image's bytes once.
void BM_SkinMemcpyLauncherImage(benchmark::State& state) {
  const size_t size = static_cast<size_t>(kWidth) * kHeight * 4;
  std::vector<unsigned char> from(size, 0x5a), to(size);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_SkinMemcpyLauncherImage)->Unit(benchmark::kMicrosecond);

}  // namespace
