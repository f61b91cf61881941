#include "ui/dialogs/CMessage.h"

#include "app/AutoStart.h"
#include "install/InstallPlan.h"
#include "platform/Platform.h"
#include "platform/WndRef.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/skin/SkinPaint.h"

namespace {

constexpr const char* kAutostartImpossibleText =
    "无法开机自动启动：安装文件夹的路径含有 \\、$ 或 ` 字符，系统的自动启动无法从那里启动程序。";
constexpr uint32_t kTitleColour = 0xFFFFFFFF;
constexpr uint32_t kLabelColour = 0xFF3A3F36;
constexpr uint32_t kBodyColour = 0xFFFAFAFA;
constexpr uint32_t kSeparatorColour = 0xFFE0E7EA;

// The OK image's frames (60 x 21) are smaller than its button (70 x 24): each frame is drawn
// 1:1, centred in the button.
constexpr int kOkFrameWidth = 60;
constexpr int kOkFrameHeight = 21;

WndRef<CMessage> gOpenSettings;

}  // namespace

CMessage::CMessage(CWnd* owner) : owner_(owner) {}

int CMessage::DoModal() {
  const SIZE screen = platform::PrimaryScreenSize();
  return RunModal(kTitle, kWidth, kHeight, {0, 0, screen.cx, screen.cy}, owner_);
}

BOOL CMessage::OnInitDialog() {
  CDialog::OnInitDialog();
  LoadSkinImage(skin::kSettingsClose, &closeImage_);
  LoadSkinImage(skin::kOptionMark, &markImage_);
  LoadSkinImage(skin::kOkButton, &okImage_);
  LoadSkinImage(skin::kCancelButton, &cancelImage_);
  LoadSkinImage(skin::kSettingsFrame, &frameImage_);

  // A close type of 0 was never chosen: the dialog suggests hiding to the tray and starting
  // with the system.
  const CMainWnd* launcher = TheLauncher();
  const int closeType = launcher != nullptr ? launcher->closeType : 0;
  const int autoStart = launcher != nullptr ? launcher->autoStart : 0;
  exitAtOnce = closeType == 2 ? 1 : 0;
  minimizeToTray = exitAtOnce == 1 ? 0 : 1;
  startWithSystem = closeType == 0 || autoStart != 0 ? 1 : 0;

  const int w = width;
  const int h = height;
  titleBar = {0, 0, w, 30};
  closeRect = {w - 25, 12, w - 15, 22};
  okRect = {w - 200, h - 35, w - 130, h - 11};
  cancelRect = {w - 120, h - 35, w - 50, h - 11};
  exitMark = {42, 67, 54, 79};
  trayMark = {42, 87, 54, 99};
  startMark = {42, 137, 54, 149};
  RECT frame;
  GetWindowRect(&frame);
  MoveWindow(frame.left, frame.top, w, h, FALSE);

  labelFont_ = CreateSkinFont(12);
  titleFont_ = CreateSkinFont(13);
  gOpenSettings = this;
  SetFocus();
  return TRUE;
}

void CMessage::Draw(cairo_t* cr) const {
  const int w = width;
  const int h = height;
  // The frame, cut from its image and stretched to the dialog.
  DrawSkinImagePart(cr, frameImage_, {0, 0, w - 190, 33}, {0, 0, 150, 33});
  DrawSkinImagePart(cr, frameImage_, {w - 190, 0, 190, 33}, {150, 0, 190, 33});
  DrawSkinImagePart(cr, frameImage_, {0, 33, 2, h - 2}, {0, 33, 2, 10});
  DrawSkinImagePart(cr, frameImage_, {w - 2, 33, 2, h - 32}, {338, 33, 2, 10});
  DrawSkinImagePart(cr, frameImage_, {2, h - 2, w - 2, 2}, {2, 186, 1, 2});
  FillSkinRect(cr, kBodyColour, {2, 33, double(w - 3), double(h - 35)});

  DrawSpriteFrame(cr, SkinButton{closeRect, &closeImage_, closeState});
  DrawSkinTextAt(cr, "提示", titleFont_, kTitleColour, 30, 5);

  DrawSpriteFrame(cr, SkinButton{exitMark, &markImage_, exitAtOnce});
  DrawSpriteFrame(cr, SkinButton{trayMark, &markImage_, minimizeToTray});
  DrawSpriteFrame(cr, SkinButton{startMark, &markImage_, startWithSystem});

  const double shift = labelFont_.fallback() ? 2 : 0;
  DrawSkinText(cr, "点击关闭按钮：", labelFont_, kLabelColour, {40, 44, 200, 20});
  DrawSkinText(cr, "直接退出", labelFont_, kLabelColour, {60, 64 + shift, 200, 20});
  DrawSkinText(cr, "最小化到托盘", labelFont_, kLabelColour, {60, 84 + shift, 200, 20});
  DrawSkinText(cr, "启动设置：", labelFont_, kLabelColour, {40, 115, 200, 20});
  DrawSkinText(cr, "开机自动启动客户端", labelFont_, kLabelColour, {60, 134 + shift, 200, 20});
  DrawSkinLine(cr, kSeparatorColour, 10, 108, w - 10, 108);

  const int okX = okRect.left + (okRect.Width() - kOkFrameWidth) / 2;
  const int okY = okRect.top + (okRect.Height() - kOkFrameHeight) / 2;
  DrawSkinImagePart(cr, okImage_, {okX, okY, kOkFrameWidth, kOkFrameHeight},
                    {0, okState * kOkFrameHeight, kOkFrameWidth, kOkFrameHeight});
  DrawSpriteFrame(cr, SkinButton{cancelRect, &cancelImage_, cancelState});
}

void CMessage::OnMouseMove(POINT p) {
  struct Hover {
    const RECT& rect;
    int& state;
  };
  const Hover buttons[] = {{closeRect, closeState}, {okRect, okState}, {cancelRect, cancelState}};
  for (const Hover& b : buttons) {
    if (!b.rect.Contains(p)) continue;
    // The other buttons keep their looks until the pointer leaves every button.
    if (b.state == 0) {
      b.state = 1;
      InvalidateRect(b.rect);
    }
    return;
  }
  if (closeState == 0 && okState == 0 && cancelState == 0) return;  // nothing to repaint
  closeState = okState = cancelState = 0;
  for (const RECT& r : {closeRect, okRect, cancelRect}) InvalidateRect(r);
}

void CMessage::OnLButtonDown(POINT p) {
  // Only the title bar drags the dialog, and not where its close button is.
  if (!titleBar.Contains(p)) return;
  for (const RECT& r : {closeRect, okRect, cancelRect, exitMark, trayMark, startMark}) {
    if (r.Contains(p)) return;
  }
  BeginDrag();
}

void CMessage::OnLButtonUp(POINT p) {
  if (closeRect.Contains(p)) {
    if (closeState == 1) EndDialog(IDCANCEL);
  } else if (okRect.Contains(p)) {
    OnOK();
  } else if (cancelRect.Contains(p)) {
    if (cancelState == 1) EndDialog(IDCANCEL);
  } else if (exitMark.Contains(p) || trayMark.Contains(p)) {
    // The two close choices are one radio pair: a click on either mark, even the selected one,
    // selects the other.
    exitAtOnce = exitAtOnce == 0 ? 1 : 0;
    minimizeToTray = exitAtOnce == 0 ? 1 : 0;
    InvalidateRect(exitMark);
    InvalidateRect(trayMark);
  } else if (startMark.Contains(p)) {
    startWithSystem = startWithSystem == 0 ? 1 : 0;
    InvalidateRect(startMark);
  }
}

void CMessage::OnOK() {
  if (CMainWnd* launcher = TheLauncher(); launcher != nullptr) {
    launcher->closeType = minimizeToTray == 1 ? 1 : 2;
    launcher->autoStart = startWithSystem;
    if (autostart::ApplyAutoStart(launcher->autoStart, launcher->programPath) ==
        autostart::Result::kCannotName) {
      // Said once, when the player asks for it; the exit's attempt stays silent.
      platform::MessageBox(GetSafeHwnd(), kAutostartImpossibleText, install::kDisplayName,
                           MB_OK | MB_ICONWARNING);
    }
  }
  EndDialog(IDOK);
}

void CMessage::OnDestroy() {
  closeImage_.Reset();
  markImage_.Reset();
  okImage_.Reset();
  frameImage_.Reset();
  cancelImage_.Reset();
}

CMessage* OpenSettings() {
  return gOpenSettings.get();
}

void OpenSettingsDialog(CMainWnd* launcher) {
  if (CMessage* open = gOpenSettings.get()) {
    // The tray's menu still works while the dialog waits; a second "设置" must not stack a
    // second dialog on the first.
    open->SetForegroundWindow();
    return;
  }
  CMessage dialog(launcher);
  dialog.DoModal();
}
