#include "ui/dialogs/CBosskey.h"

#include "install/InstallPlan.h"
#include "platform/Platform.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/skin/SkinPaint.h"

namespace {

constexpr uint32_t kPromptColour = 0xFFFFFFFF;
constexpr const char* kPrompt = "请输入老板键:";
// Arial 10 points at the desktop's 96 dots per inch.
constexpr int kFieldFontPixels = 13;

// The field's font: Arial, or the desktop's sans-serif face where Arial is not installed, so
// the key's name always shows.
SkinFont FieldFont() {
  SkinFont font = CreateFamilyFont("Arial", kFieldFontPixels);
  if (font) return font;
  return SkinFont("Sans", kFieldFontPixels, false);
}

}  // namespace

CBosskey::CBosskey(CWnd* parent) : parent_(parent) {}

int CBosskey::DoModal() {
  RECT area;
  if (parent_ != nullptr && parent_->GetSafeHwnd() != kNoWindow) {
    parent_->GetWindowRect(&area);
  } else {
    const SIZE screen = platform::PrimaryScreenSize();
    area = {0, 0, screen.cx, screen.cy};
  }
  return RunModal(kTitle, kWidth, kHeight, area, parent_);
}

BOOL CBosskey::OnInitDialog() {
  CDialog::OnInitDialog();
  LoadSkinImage(skin::kBossKeyBackground, &backgroundImage_);
  LoadSkinImage(skin::kOkButton, &okImage_);
  LoadSkinImage(skin::kBossKeyClose, &closeImage_);
  closeRect = {width - 11, 0, width, 11};
  okRect = {width - 116, 73, width - 56, 94};
  RECT frame;
  GetWindowRect(&frame);
  MoveWindow(frame.left, frame.top, width, height, FALSE);
  fieldFont_ = FieldFont();

  field_.rect = {134, 72, 225, 94};
  // The boss key as the settings hold it: key in the low byte, modifier flags in the low byte
  // of the high half.
  const CMainWnd* launcher = TheLauncher();
  const int hotKey = launcher != nullptr ? launcher->hotKey : -1;
  // A desktop that binds the key itself may have bound another one: the field then names that.
  if (hotKey != -1) {
    field_.SetHotKey(static_cast<UINT>(hotKey) & 0xFF, (static_cast<UINT>(hotKey) >> 16) & 0xFF,
                     launcher->BossKeyTrigger());
  }
  SetFocus();
  textFont_ = CreateSkinFont(12);
  return TRUE;
}

void CBosskey::Draw(cairo_t* cr) const {
  DrawSkinImage(cr, backgroundImage_, {0, 0, width, height});
  DrawSpriteFrame(cr, SkinButton{closeRect, &closeImage_, closeState});
  DrawSpriteFrame(cr, SkinButton{okRect, &okImage_, okState});
  DrawSkinText(cr, kPrompt, textFont_, kPromptColour,
               {50, textFont_.fallback() ? 74.0 : 73.0, 84, 20});
  field_.Paint(cr, fieldFont_);
}

void CBosskey::OnMouseMove(POINT p) {
  if (closeRect.Contains(p)) {
    if (closeState != 0) return;
    closeState = 1;
    okState = 0;
  } else if (okRect.Contains(p)) {
    if (okState != 0) return;
    okState = 1;
    closeState = 0;
  } else {
    if (closeState == 0 && okState == 0) return;  // nothing to repaint
    closeState = 0;
    okState = 0;
  }
  InvalidateRect(closeRect);
  InvalidateRect(okRect);
}

void CBosskey::OnLButtonDown(POINT p) {
  if (closeRect.Contains(p) || okRect.Contains(p)) return;
  // A press in the field is the field's: it has the keyboard already.
  if (field_.rect.Contains(p)) return;
  // Any other point drags the dialog, the prompt included.
  BeginDrag();
}

void CBosskey::OnLButtonUp(POINT p) {
  if (closeRect.Contains(p)) {
    if (closeState == 1) EndDialog(IDCANCEL);
  } else if (okRect.Contains(p)) {
    Apply();
  }
}

void CBosskey::Apply() {
  CMainWnd* launcher = TheLauncher();
  if (launcher == nullptr || launcher->GetSafeHwnd() == kNoWindow) {
    EndDialog(IDCANCEL);
    return;
  }
  if (awaitingDesktop_) return;  // the desktop has the player's last choice before it
  const int value = static_cast<int>((field_.Modifiers() << 16) | field_.VirtualKey());
  if (value == launcher->hotKey) {
    EndDialog(IDOK);
    return;
  }
  switch (launcher->ChangeBossKey(value, field_.GetText(), GetSafeHwnd())) {
    case platform::HotKeyResult::kRegistered:
      EndDialog(IDOK);
      break;
    case platform::HotKeyResult::kRefused:
      // The player keeps the key he had and may choose another one.
      ShowRefusal();
      break;
    case platform::HotKeyResult::kAsked:
      // The desktop may be asking the player to confirm the key; its answer ends the wait.
      awaitingDesktop_ = true;
      break;
  }
}

void CBosskey::ShowRefusal() {
  const HWND self = GetSafeHwnd();
  platform::MessageBox(self, "注册热键失败", install::kDisplayName, MB_OK);
  if (IsWindow(self)) SetFocus();
}

LRESULT CBosskey::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgBossKeyChanged) {
    if (!awaitingDesktop_) return 0;
    awaitingDesktop_ = false;
    if (wParam != 0) {
      EndDialog(IDOK);
    } else {
      ShowRefusal();
    }
    return 0;
  }
  return SkinDialog::WindowProc(message, wParam, lParam);
}

BOOL CBosskey::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd != GetSafeHwnd() || !IsKeyMessage(msg->message)) return FALSE;
  // Escape does nothing here, as in the game window and the launcher, and never reaches the
  // field: a boss key on Escape would take that key from every program of the desktop.
  if (msg->wParam == VK_ESCAPE) return TRUE;
  // Every other key typed into the dialog is the field's: Enter and Tab are keys a player may
  // choose, not OK or a move to another control.
  if (msg->message != WM_CHAR) {
    const UINT mods = platform::GetKeyModifiers();
    const UINT held = ((mods & MOD_SHIFT) != 0 ? HOTKEYF_SHIFT : 0) |
                      ((mods & MOD_CONTROL) != 0 ? HOTKEYF_CONTROL : 0) |
                      ((mods & MOD_ALT) != 0 ? HOTKEYF_ALT : 0);
    if (field_.OnKey(msg->message, msg->wParam, msg->lParam, held)) InvalidateRect(field_.rect);
    return TRUE;
  }
  return FALSE;
}

void CBosskey::OnDestroy() {
  closeImage_.Reset();
  okImage_.Reset();
  backgroundImage_.Reset();
}
