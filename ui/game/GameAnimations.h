// The caption's two small animations run on worker threads: the trial banner (nine frames of
// 150 ms and a tenth step that draws nothing, cycling while the account is not bound) and the
// busy indicator over the clear-cache button (frames 0 to 7 once, then 1 to 7 while a clearing
// runs). The workers never touch the window: they keep their timing on the platform's clock and
// post each frame to the window's handle, and the window draws it on the user-interface thread.
// What they share with the window lives in a GameWorkerState that outlives the window; a post to
// a window that is gone is dropped.
#pragma once

#include <atomic>
#include <memory>

#include "platform/Win.h"

// Posted by the workers to the game window.
inline constexpr UINT kMsgBannerFrame = WM_USER + 301;  // wParam: step 0 to 9 of a cycle
inline constexpr UINT kMsgBannerCycle = WM_USER + 302;  // a cycle ended; the window decides
inline constexpr UINT kMsgBannerEnd = WM_USER + 303;    // the banner stopped by itself
inline constexpr UINT kMsgBusyFrame = WM_USER + 304;    // wParam: frame 0 to 7
inline constexpr UINT kMsgBusyDone = WM_USER + 305;     // the indicator's last round ended

inline constexpr int kBannerStepMs = 150;
inline constexpr int kBannerSteps = 10;
inline constexpr int kBannerFrames = 9;
inline constexpr int kBannerWidth = 136;  // a frame of the strip, one below the other
inline constexpr int kBannerHeight = 22;
inline constexpr int kBusyFrameMs = 80;
inline constexpr int kBusyFrames = 8;

struct GameWorkerState {
  explicit GameWorkerState(HWND w) : window(w) {}
  const HWND window;
  // Open while the window lives; the window closes it when it goes, and each worker stops at
  // its next look.
  std::atomic<bool> bannerGate{true};
  std::atomic<bool> windowOpen{true};
  // Set by the window when the account became bound at the end of a banner cycle.
  std::atomic<bool> bannerStopped{false};
  // 1 while a cache clearing started from the window runs; the clearing worker sets it back.
  std::atomic<int> clearingCache{0};

  void Close() {
    bannerGate = false;
    windowOpen = false;
  }
};

// Starts the banner worker; with `haveImage` false it only reports its end. Bit k of `repeats`
// is set when frame k shows the same pixels as the frame shown before it (frame 0: as the last
// frame, which precedes it from the second cycle on): the window is not woken for it.
void StartBannerAnimation(std::shared_ptr<GameWorkerState> state, bool haveImage,
                          unsigned repeats = 0);
// Starts the busy indicator's worker.
void StartBusyAnimation(std::shared_ptr<GameWorkerState> state);
