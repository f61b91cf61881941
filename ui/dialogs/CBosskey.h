// The boss-key dialog: the player picks the global hot key that hides and shows the game. A
// 355 x 169 custom-drawn modal dialog over the game window, with a close button, the prompt
// "请输入老板键:", the key field and an OK button. OK registers the new key at once; the launcher
// writes it to the settings file when it closes.
#pragma once

#include "ui/dialogs/CHotKeyEdit.h"
#include "ui/dialogs/SkinDialog.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinText.h"

class CBosskey : public SkinDialog {
 public:
  explicit CBosskey(CWnd* parent);

  // Runs the dialog modally, centred over its parent; IDOK or IDCANCEL, -1 when it could not be
  // made. The parent may be gone when this returns.
  int DoModal();

  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static constexpr int kWidth = 355;
  static constexpr int kHeight = 169;
  static constexpr const char* kTitle = "老板键";

  RECT closeRect;
  RECT okRect;
  int width = kWidth;
  int height = kHeight;
  int closeState = 0;  // 0 normal, 1 hover
  int okState = 0;
  const CHotKeyEdit& Field() const { return field_; }
  bool FallbackFont() const { return textFont_.fallback(); }

  void Draw(cairo_t* cr) const override;

 protected:
  BOOL OnInitDialog() override;
  void OnMouseMove(POINT p) override;
  void OnLButtonDown(POINT p) override;
  void OnLButtonUp(POINT p) override;
  void OnDestroy() override;

 private:
  // OK: registers the field's key as the boss key, or stays with the old one. Where the desktop
  // answers later, the dialog stays open, taking no second OK, until its answer comes
  // (kMsgBossKeyChanged).
  void Apply();
  void ShowRefusal();

  bool awaitingDesktop_ = false;

  CWnd* parent_;
  SkinImage closeImage_, okImage_, backgroundImage_;
  SkinFont textFont_;
  SkinFont fieldFont_;
  CHotKeyEdit field_;
};
