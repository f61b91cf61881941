#include "ui/game/GameAnimations.h"

#include <thread>

#include "platform/Platform.h"

namespace {

// Sleeps until `due` on the platform's clock. Frames keep to a fixed schedule, so a late wake-up
// shortens the next wait instead of stretching the animation.
void SleepUntil(int64_t due) {
  const int64_t now = platform::NowMs();
  if (due > now) platform::Sleep(due - now);
}

// Runs `body` on a detached thread; the state it holds keeps what it shares alive.
template <class Body>
void StartWorker(Body body) {
  std::thread(std::move(body)).detach();
}

}  // namespace

void StartBannerAnimation(std::shared_ptr<GameWorkerState> state, bool haveImage,
                          unsigned repeats) {
  StartWorker([state = std::move(state), haveImage, repeats] {
    const auto running = [&] { return state->bannerGate.load() && !state->bannerStopped.load(); };
    if (haveImage) {
      int64_t due = platform::NowMs();
      for (bool first = true; running(); first = false) {
        for (int step = 0; step < kBannerSteps && running(); ++step) {
          // The steps past the strip's frames draw nothing, and a frame that shows what the
          // window shows already changes nothing: the window is not woken for them.
          const bool same = ((repeats >> step) & 1u) != 0 && (step > 0 || !first);
          if (step < kBannerFrames && !same) {
            platform::PostMessage(state->window, kMsgBannerFrame, static_cast<WPARAM>(step), 0);
          }
          due += kBannerStepMs;
          SleepUntil(due);
        }
        if (!running()) return;
        // Whether another cycle shows is the window's call: it reads the account state, which
        // lives on the user-interface thread.
        platform::PostMessage(state->window, kMsgBannerCycle, 0, 0);
      }
      return;
    }
    if (state->bannerGate) platform::PostMessage(state->window, kMsgBannerEnd, 0, 0);
  });
}

void StartBusyAnimation(std::shared_ptr<GameWorkerState> state) {
  StartWorker([state = std::move(state)] {
    int64_t due = platform::NowMs();
    int frame = 0;
    while (state->windowOpen) {
      platform::PostMessage(state->window, kMsgBusyFrame, static_cast<WPARAM>(frame), 0);
      due += kBusyFrameMs;
      SleepUntil(due);
      ++frame;
      if (frame < kBusyFrames) continue;
      // The first round shows frame 0; the rounds while the clearing runs start at frame 1.
      if (state->clearingCache == 1 && state->windowOpen) {
        frame = 1;
        continue;
      }
      break;
    }
    if (state->windowOpen) platform::PostMessage(state->window, kMsgBusyDone, 0, 0);
  });
}
