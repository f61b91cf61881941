// The activation panel: the portal's page that activates a trial account or binds it to an
// existing one, in a 479 x 287 panel centred in the game window. Its page reports success
// ("API_success", "AccountBindSuccess": the account counts as bound from then on) and closes the
// panel ("CloseBindPage", "API_close"). Its pop-ups are dropped.
#pragma once

#include <string>
#include <string_view>

#include "ui/popups/CWebPanel.h"

inline constexpr int kActivationBrowserId = 131;
inline constexpr SIZE kActivationPanelSize{479, 287};

// The activation page's address on the portal host.
std::string ActivationPageUrl(std::string_view portalHost);

class CJihuoWnd : public CWebPanel {
 public:
  explicit CJihuoWnd(std::string address);

  void OnApiSuccess() override;
  void OnAccountBindSuccess(std::string parameter) override;
  void OnCloseBindPage(std::string parameter) override;
  void OnCloseRequest() override;
  void OnApiClose() override;
  void OnNewWindow3(const std::string& url, bool* cancel) override;

 protected:
  std::string PageUrl() const override { return address_; }
  POINT Placement(SIZE gameSize) const override {
    return {(gameSize.cx - kActivationPanelSize.cx) / 2,
            (gameSize.cy - kActivationPanelSize.cy) / 2};
  }
  // The desktop's close does what the page's close does.
  void OnDesktopClose() override;

 private:
  void MarkBound();
  std::string address_;
};
