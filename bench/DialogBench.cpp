// A full repaint of each custom-drawn dialog (the boss-key dialog, 355 × 169, and the settings
// dialog, 340 × 200) through the double-buffered pipeline: every image, text and the key field
// drawn again and copied onto the window. Next to each, the same pipeline copying a plain fill of
// the dialog's size: the least a buffered paint of that size costs.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "platform/Wnd.h"
#include "platform/headless/HeadlessBackend.h"
#include "ui/dialogs/CBosskey.h"
#include "ui/dialogs/CMessage.h"
#include "ui/skin/SkinPaint.h"

namespace {

// The dialogs' skin images and font names as the program carries them, read from the source
// tree and put in place for the length of one benchmark, so the texts are drawn in the fonts the
// program finds.
class DialogSkin {
 public:
  DialogSkin() {
    const std::string here = __FILE__;
    const std::string root = here.substr(0, here.rfind("/bench/"));
    saved_ = FcConfigReference(nullptr);
    FcConfig* config = FcConfigCreate();
    const std::string aliases = root + "/res/fonts/aliases.conf";
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(aliases.c_str()), FcTrue) ||
        !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
      std::abort();
    }
    FcConfigDestroy(config);  // the current configuration holds its own reference
    const std::string folder = root + "/res/skin/";
    for (int id : {130, 129, 127, 141, 139, 138, 137}) {
      std::ifstream in(folder + std::to_string(id) + ".png", std::ios::binary);
      bytes_[id] = {std::istreambuf_iterator<char>(in), {}};
      if (bytes_[id].empty()) std::abort();
      platform::RegisterResource("PNG", id, {bytes_[id].data(), bytes_[id].size()});
    }
  }
  ~DialogSkin() {
    for (auto& [id, _] : bytes_) platform::UnregisterResource("PNG", id);
    FcConfigSetCurrent(saved_);
    FcConfigDestroy(saved_);
  }

 private:
  FcConfig* saved_ = nullptr;
  std::map<int, std::vector<unsigned char>> bytes_;
};

template <class Dialog>
bool FallbackFont(const Dialog& dialog) {
  if constexpr (requires { dialog.FallbackFont(); }) {
    return dialog.FallbackFont();
  } else {
    return false;
  }
}

template <class Dialog>
void RepaintDialog(benchmark::State& state, Dialog& dialog, int width, int height) {
  platform::headless::HeadlessBackend backend;
  backend.Install();
  DialogSkin skin;
  if (!dialog.Create(Dialog::kTitle, WS_POPUP, {100, 100, 100 + width, 100 + height}, nullptr)) {
    std::abort();
  }
  dialog.ShowWindow(SW_SHOW);
  state.counters["fallbackFont"] = FallbackFont(dialog) ? 1 : 0;
  for (auto _ : state) {
    dialog.Invalidate();
    dialog.UpdateWindow();
  }
  benchmark::DoNotOptimize(backend.Window(dialog.GetSafeHwnd())->paints);
  dialog.DestroyWindow();
  platform::SetBackend(nullptr);
}

void BM_BossKeyDialogRepaint(benchmark::State& state) {
  CBosskey dialog(nullptr);
  RepaintDialog(state, dialog, CBosskey::kWidth, CBosskey::kHeight);
}
BENCHMARK(BM_BossKeyDialogRepaint)->Unit(benchmark::kMicrosecond);

void BM_SettingsDialogRepaint(benchmark::State& state) {
  CMessage dialog(nullptr);
  RepaintDialog(state, dialog, CMessage::kWidth, CMessage::kHeight);
}
BENCHMARK(BM_SettingsDialogRepaint)->Unit(benchmark::kMicrosecond);

// The floor: a window of a dialog's size whose paint is one fill through the same pipeline.
class DialogFill : public CDialog {
 public:
  static constexpr const char* kTitle = "fill";
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) {
      PaintBuffered(*this, [this](cairo_t* cr) {
        RECT r;
        GetClientRect(&r);
        FillSkinRect(cr, 0xFFFAFAFA, {0, 0, double(r.Width()), double(r.Height())});
      });
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

void BM_DialogFillRepaint(benchmark::State& state) {
  DialogFill dialog;
  RepaintDialog(state, dialog, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_DialogFillRepaint)
    ->Args({CBosskey::kWidth, CBosskey::kHeight})
    ->Args({CMessage::kWidth, CMessage::kHeight})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
