// The dialog tests' fixture: a launcher (the hub the dialogs read and write) on the headless
// backend, and a way to play the user while a modal dialog waits.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/unit/AppTestSupport.h"
#include "ui/launcher/CMainWnd.h"

class DialogTest : public AppTest {
 protected:
  void StartLauncher(const std::string& ini = "[mrvq]\nstart=1\n") {
    WriteFile(IniPath(), ini);
    launcher = std::make_unique<CMainWnd>(-1);
    SetMainWindow(launcher.get());
    launcher->ShowWindow(SW_SHOW);
    backend.RunPending();
  }
  void TearDown() override {
    backend.onModal = nullptr;
    launcher.reset();
    AppTest::TearDown();
  }

  // Runs `user` once when the modal dialog first waits, with the dialog's handle. A dialog that
  // still waits afterwards (the user's steps did not end it) gets the desktop's close, and
  // `leftOpen` says so.
  void PlayUser(std::function<void(HWND)> user) {
    leftOpen = false;
    backend.onModal = [this, user = std::move(user), done = false](HWND dialog) mutable {
      if (done) {
        leftOpen = true;
        backend.RequestClose(dialog);
        return;
      }
      done = true;
      user(dialog);
    };
  }
  bool leftOpen = false;

  // After a change of a dialog's looks: its paint covered only a part of it (`what` names the
  // change), and a full repaint draws nothing else than that part's repaint left.
  void ExpectPartialRepaintAsFull(CWnd& dialog, HWND h, const char* what) {
    const auto* rec = backend.Window(h);
    RECT client;
    dialog.GetClientRect(&client);
    const RECT box = rec->lastPaintBox;
    EXPECT_LT(box.Width() * box.Height(), client.Width() * client.Height()) << what;
    auto pixels = [&] {
      cairo_surface_flush(rec->surface);
      const unsigned char* d = cairo_image_surface_get_data(rec->surface);
      return std::vector<unsigned char>(d, d + cairo_image_surface_get_stride(rec->surface) *
                                                   cairo_image_surface_get_height(rec->surface));
    };
    const std::vector<unsigned char> partial = pixels();
    dialog.Invalidate();
    backend.RunPending();
    EXPECT_EQ(rec->lastPaintBox, client) << what;
    EXPECT_TRUE(partial == pixels()) << what;
  }

  int Boxes(const std::string& text) const {
    int n = 0;
    for (const auto& m : backend.messageBoxes) n += m.text == text ? 1 : 0;
    return n;
  }

  std::unique_ptr<CMainWnd> launcher;
};
