// The payment panel: the payment page the access page handed over (the launcher's `payParam`),
// in a 238 x 270 panel near the game window's top right corner. The page closes it with
// "closedBox"; links it opens in new windows go to the default browser.
#pragma once

#include <string>

#include "ui/popups/CWebPanel.h"

inline constexpr int kPayBrowserId = 132;
inline constexpr SIZE kPayPanelSize{238, 270};

class CPayWnd : public CWebPanel {
 public:
  // The panel loads a copy of `payAddress` (an http or https address).
  explicit CPayWnd(std::string payAddress);

  void OnClosedBox() override;

 protected:
  std::string PageUrl() const override { return address_; }
  POINT Placement(SIZE gameSize) const override { return {gameSize.cx - 400, 40}; }
  // The desktop's close asks the exit question, as Alt+F4 does.
  void OnDesktopClose() override;

 private:
  std::string address_;
};
