// The settings dialog, opened from the tray menu's "设置": what the launcher's close button does
// ("直接退出" or "最小化到托盘") and whether the client starts with the desktop session
// ("开机自动启动客户端"). A 340 x 200 custom-drawn modal dialog with a dark title bar "提示", the
// two groups of options on a near-white body, OK and Cancel. OK hands the choices to the
// launcher, which acts on the close choice at once and writes both to the settings file when it
// closes.
#pragma once

#include "ui/dialogs/SkinDialog.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinText.h"

class CMainWnd;

class CMessage : public SkinDialog {
 public:
  // `owner` is the launcher: the dialog goes when the program ends.
  explicit CMessage(CWnd* owner);

  // Runs the dialog modally, centred on the screen; IDOK or IDCANCEL, -1 when it could not be
  // made.
  int DoModal();

  static constexpr int kWidth = 340;
  static constexpr int kHeight = 200;
  static constexpr const char* kTitle = "设置";

  RECT titleBar;
  RECT closeRect;
  RECT okRect;
  RECT cancelRect;
  RECT exitMark;
  RECT trayMark;
  RECT startMark;
  int width = kWidth;
  int height = kHeight;
  int closeState = 0;  // 0 normal, 1 hover
  int okState = 0;
  int cancelState = 0;
  // The options: the first two are always opposite.
  int exitAtOnce = 0;
  int minimizeToTray = 1;
  int startWithSystem = 1;
  bool FallbackFont() const { return labelFont_.fallback(); }

  void Draw(cairo_t* cr) const override;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnMouseMove(POINT p) override;
  void OnLButtonDown(POINT p) override;
  void OnLButtonUp(POINT p) override;
  void OnDestroy() override;

 private:
  CWnd* owner_;
  SkinImage closeImage_, markImage_, okImage_, frameImage_, cancelImage_;
  SkinFont titleFont_;
  SkinFont labelFont_;
};

// The tray's "设置": runs the settings dialog for the launcher. While one is open, a second
// request only brings that one to the front.
void OpenSettingsDialog(CMainWnd* launcher);
// The settings dialog open now, or nullptr.
CMessage* OpenSettings();
