// The dialog tests' fixture: a launcher (the hub the dialogs read and write) on the headless
// backend, and a way to play the user while a modal dialog waits.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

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

  int Boxes(const std::string& text) const {
    int n = 0;
    for (const auto& m : backend.messageBoxes) n += m.text == text ? 1 : 0;
    return n;
  }

  std::unique_ptr<CMainWnd> launcher;
};
