// The product's path for the same measurement: the game window as the launcher opens it (skin,
// caption, browser view, navigation to the game address, shown) on the real backend, timed from
// before the toolkit starts (as bare_webview does), through making the window, to its page's first
// DocumentComplete. Prints milliseconds in the same form as bare_webview.
//   game_open URL [--stay]
// --stay keeps the window open after the first document (for the end-to-end tests of hostile
// game pages): it prints every completed document and stays until it is ended.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "platform/gtk/GtkBackend.h"
#include "ui/game/CSlignGame.h"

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
  std::unique_ptr<platform::Backend> backend = platform::gtk::CreateBackend(&argc, &argv);
  if (!backend) return 1;
  platform::SetBackend(backend.get());
  // Held as the launcher holds it: the object deletes itself once its window is gone.
  auto* game = new TimedGame(stay);
  if (!game->Create()) {
    delete game;
    return 1;
  }
  const WndRef<TimedGame> window(game);
  // Without a launcher the window has no game address of its own; it gets the one to measure.
  game->NavigateGame(url);
  game->ShowWindow(SW_SHOW);
  platform::RunMessageLoop();
  if (TimedGame* left = window.get()) left->DestroyWindow();
  return 0;
}
