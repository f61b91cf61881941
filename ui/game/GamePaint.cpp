// The game window's painting: the caption drawn off-screen and copied in one go.
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/skin/SkinPaint.h"

namespace {

constexpr uint32_t kTitleColour = 0xFFE4D10D;

SkinRect AsSkinRect(const RECT& r) {
  return {r.left, r.top, r.Width(), r.Height()};
}

}  // namespace

void CSlignGame::OnPaint() {
  const CMainWnd* launcher = TheLauncher();
  const bool maximized = launcher != nullptr && launcher->gameMaximized != 0;
  const bool clearing = worker_ && worker_->clearingCache != 0;
  PaintBuffered(
      *this,
      [&](cairo_t* cr) {
        RECT client;
        GetClientRect(&client);
        const int iw = backgroundImage_.Width();
        // The caption band and the body are stretched separately, so the band keeps its look
        // at any width.
        DrawSkinImagePart(cr, backgroundImage_, {0, 0, client.Width(), kCaptionHeight},
                          {0, 0, iw, kCaptionHeight});
        DrawSkinImagePart(cr, backgroundImage_,
                          {0, kCaptionHeight, client.Width(), client.Height() - kCaptionHeight},
                          {0, kCaptionHeight, iw, 470});
        DrawSkinImagePart(cr, logoImage_, {10, 5, 48, 29},
                          {0, 0, logoImage_.Width(), logoImage_.Height()});
        auto sprite = [&](const RECT& rect, const SkinImage& image, int id) {
          DrawSpriteFrame(cr, SkinButton{rect, &image, buttonState[static_cast<size_t>(id)]});
        };
        sprite(selectServerButton, selectServerImage_, kSelectServerButton);
        sprite(payButton, payImage_, kPayButton);
        sprite(bossKeyButton, bossKeyImage_, kBossKeyButton);
        sprite(minimizeButton, minimizeImage_, kMinimizeButton);
        // While it blinks, the VIP button shows in the steps its blinker posts.
        if (!vipButton.IsEmpty() && (!vipBlinking || vipBlinkShown_)) {
          const SkinImage& vip =
              !vipBlinking && buttonState[kVipButton] != 0 ? vipHoverImage_ : vipNormalImage_;
          DrawSkinImagePart(cr, vip, AsSkinRect(vipButton), {0, 0, 75, 22});
        }
        sprite(clearCacheButton, clearing ? clearingImage_ : clearCacheImage_, kClearCacheButton);
        sprite(maximizeButton, maximized ? restoreImage_ : maximizeImage_, kMaximizeButton);
        sprite(closeButton, closeImage_, kCloseButton);
        // The animations' current frames, drawn with the rest so a repaint never hides them.
        if (bannerFrame_ >= 0 && trialBanner.Width() > 0) {
          DrawSkinImagePart(cr, trialBannerImage_, AsSkinRect(trialBanner),
                            {0, 22 * bannerFrame_, 136, 22});
        }
        if (busyFrame_ >= 0) {
          DrawSkinImagePart(cr, busyImage_,
                            {clearCacheButton.left + 4, clearCacheButton.top + 4, 16, 16},
                            {16 * busyFrame_, 0, 16, 16});
        }
        if (launcher != nullptr && !launcher->serverName.empty()) {
          DrawSkinTextAt(cr, GameCaptionTitle(launcher->serverName), captionFont_, kTitleColour,
                         100, 13);
        }
      },
      /*gridFittedText=*/false);
}
