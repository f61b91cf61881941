// The product's path for the same measurement: the game window as the launcher opens it (skin,
// caption, browser view, navigation to the game address, shown) on the real backend, timed from
// before the toolkit starts (as bare_webview does), through making the window, to its page's first
// DocumentComplete. Prints milliseconds in the same form as bare_webview.
//   game_open URL [--stay | --trial]
// --stay keeps the window open after the first document (for the end-to-end tests of hostile
// game pages): it prints every completed document and stays until it is ended.
// --trial opens the window as the launcher does for a trial account (a hidden launcher behind
// it, maximised, the trial banner animating), prints "game-window-open" and stays: the idle cost
// of a game window is measured from outside.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/FontConfig.h"
#include "platform/Platform.h"
#include "platform/Resources.h"
#include "platform/gtk/GtkBackend.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"

namespace {

// Both programs count from before the toolkit starts, on the monotonic clock.
std::chrono::steady_clock::time_point gStart;

class TimedGame : public CSlignGame {
 public:
  explicit TimedGame(bool stay) : stay_(stay) {}
  void OnDocumentComplete(const std::string& url) override {
    CSlignGame::OnDocumentComplete(url);
    if (stay_) {
      std::printf("document-complete %s\n", url.c_str());
      std::fflush(stdout);
    }
    if (done_) return;
    done_ = true;
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - gStart;
    std::printf("load-finished-ms %.1f\n", ms.count());
    std::fflush(stdout);
    if (!stay_) platform::PostQuitMessage(0);
  }

 private:
  bool stay_;
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: game_open URL [--stay]\n");
    return 2;
  }
  gStart = std::chrono::steady_clock::now();
  const std::string url = argv[1];
  const bool stay = argc > 2 && std::string(argv[2]) == "--stay";
  const bool trial = argc > 2 && std::string(argv[2]) == "--trial";
  if (trial) platform::InstallFontAliases(platform::FindResource("FONTCONF", 1));
  std::unique_ptr<platform::Backend> backend = platform::gtk::CreateBackend(&argc, &argv);
  if (!backend) return 1;
  platform::SetBackend(backend.get());
  if (trial) {
    // The launcher as a hidden start makes it: no access page, nothing on show.
    auto launcher = std::make_unique<CMainWnd>(1);
    if (launcher->GetSafeHwnd() == kNoWindow) return 1;
    SetMainWindow(launcher.get());
    launcher->accountBound = 0;
    launcher->gameMaximized = 1;
    launcher->gameUrl = url;
    launcher->serverName = "12服 星陨之地";
    launcher->SendMessage(kMsgOpenGame);
    if (launcher->gameWindow == nullptr) return 1;
    std::printf("game-window-open\n");
    std::fflush(stdout);
    platform::RunMessageLoop();
    return 0;
  }
  auto game = std::make_unique<TimedGame>(stay);
  if (game->GetSafeHwnd() == kNoWindow) return 1;
  // Without a launcher the window has no game address of its own; it gets the one to measure.
  game->NavigateGame(url);
  game->ShowWindow(SW_SHOW);
  platform::RunMessageLoop();
  game.reset();
  return 0;
}
