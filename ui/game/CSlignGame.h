// The game window: a borderless, resizable window that paints its own 30-pixel caption (logo,
// title, trial banner, VIP button and the row of caption buttons) and shows the game page below
// it. The launcher creates it when the access page opens a game and closes it when the player
// leaves; the player leaves only through the leave question, which hands control back to the
// launcher (message 1126). Once its window exists the object deletes itself when the window goes
// (platform/WndRef.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Wnd.h"
#include "platform/WndRef.h"
#include "ui/game/GameAnimations.h"
#include "ui/game/GameCaption.h"
#include "ui/game/GameService.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinText.h"
#include "web/CWebBrowser.h"

class CMainWnd;
class CJihuoWnd;
class CPayWnd;
class CVipmsgWnd;
namespace net {
struct HeartbeatControl;
}

inline constexpr int kGameBrowserId = 120;
inline constexpr UINT_PTR kBannerTimer = 1001;
inline constexpr UINT kBannerTimerMs = 150;
inline constexpr UINT kVisibilityCheckMs = 50;
// Posted by the activation and payment panels: close them.
inline constexpr UINT kMsgCloseActivation = WM_USER + 104;  // 1128
inline constexpr UINT kMsgClosePayment = WM_USER + 113;     // 1137
// Posted to itself: go to the address the loader page asked for, once the engine's navigation
// callback has returned.
inline constexpr UINT kMsgNavigateLoader = WM_USER + 306;

// The frames of the trial banner's strip that show the same pixels as the frame before them, as
// StartBannerAnimation takes them (0 for a strip of another size).
unsigned BannerRepeats(const SkinImage& strip);

class CSlignGame : public CWnd, public CWebEvents, public GameCaption {
 public:
  CSlignGame();
  ~CSlignGame() override;
  // Creates the window, hidden, with its page loading. False when that failed: the window is
  // gone and the caller deletes the object.
  bool Create();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The page.
  void OnTitleChange(const std::string& title) override;
  void OnNewWindow3(const std::string& url, bool* cancel) override;
  void OnBeforeNavigate2(const std::string& url, bool* cancel) override;
  void OnDocumentComplete(const std::string& url) override;
  void NavigateGame(const std::string& address);
  const CWebBrowser& Browser() const { return browser_; }

  // Asks whether to leave the game; on OK tells the launcher (message 1126).
  void AskLeaveGame();
  void ToggleMaximize();
  void RefreshHover();

  // What the other parts of the game window reach it through; each is completed by its own
  // part and does nothing visible until then.
  // The customer-service parameter, as the launcher hands it over.
  void SetServiceParam(std::string parameter);
  // The VIP button: shows the chat, or asks the library for it.
  void OpenChat();
  void OpenActivationWindow();
  // The pay button: the payment panel for a known payment address, else the payment centre in
  // the system browser.
  void OpenPayment();
  void OpenPayWindow();
  void OpenBossKeyDialog();
  // The clear-cache button: starts the clearing worker (BeginCacheClearing shows the busy
  // indicator; the worker ends it through WorkerState()->clearingCache).
  void StartCacheClearing();
  bool BeginCacheClearing();

  // Shared with the workers; outlives the window.
  const std::shared_ptr<GameWorkerState>& WorkerState() const { return worker_; }
  // The banner frame on show (-1: none) and the busy frame on show (-1: none).
  int BannerFrame() const { return bannerFrame_; }
  int BusyFrame() const { return busyFrame_; }

  // The customer-service connection (GameConnection.cpp): the parameter's seven fields, the
  // library's calls with them, and the chat's life.
  void SetServiceInfo(std::string_view parameter);
  bool BindServiceLibrary();
  bool ServiceSetAccount();
  void RegisterServiceCallback();
  bool ServiceSetLink(int showFlag);
  void StoreServiceReply(std::string text);
  // The chat page reports the agent offline: the VIP button stops blinking.
  void StopVipBlink();
  // Shared with the blinkers; outlives the window.
  const std::shared_ptr<ServiceWorkerState>& ServiceState() const { return service_; }
  const std::shared_ptr<net::HeartbeatControl>& HeartbeatState() const { return heartbeat_; }
  // While the VIP button blinks: whether the current step shows it.
  bool VipBlinkShown() const { return vipBlinkShown_; }

  RECT pageArea;
  bool serviceReceived = false;  // a customer-service parameter was handed over
  bool vipBlinking = false;
  int trackingMouse = 0;
  // The panels, each held as every held window is (platform/WndRef.h).
  WndRef<CJihuoWnd> activationWindow;
  WndRef<CPayWnd> payWindow;
  WndRef<CVipmsgWnd> chatWindow;
  ServiceFields serviceFields;  // UTF-8; converted for the library at each call
  std::string serviceReply;     // the chat page address the library delivered last
  // While it is on show the tooltip has this text.
  bool TipVisible() const { return tipVisible_; }

 private:
  friend class GamePainter;
  int OnCreate();
  void OnSize(WPARAM kind, int cx, int cy);
  void OnPaint();
  void OnSysCommand(WPARAM command, LPARAM lParam);
  LRESULT OnNcHitTest(LPARAM screenPoint);
  void OnSetCursor(int hitCode);
  void OnNcLButtonDown(WPARAM hitCode, LPARAM point);
  void OnMouseMove(POINT p);
  void OnMouseLeave();
  void OnLButtonDown(POINT p);
  void OnLButtonUp(POINT p);
  void OnLButtonDblClk(POINT p);
  void OnTimer(UINT_PTR id);
  void OnClose();
  void OnDestroy();
  void OnBannerFrame(int step);
  void OnBannerCycle();
  void EndBanner();
  void OnBusyFrame(int frame);
  void OnBusyDone();
  void OnChatLinked(int showFlag, LPARAM parcel);
  void OnServiceNotice(LPARAM parcel);
  void OnCloseChat();
  void OnVipBlinkTimer();
  void OnVipBlinkFrame(bool shown);
  void OnVipBlinkEnd();
  void ShowServiceExportMissing();
  void CloseService();
  void CloseChatWindow();
  // The chat panel sits inside the game window: it follows the window's moves and hides and
  // shows with it.
  void FollowChat();
  void ShowChatWithGame(bool shown);
  ServiceAccount ServiceAccountInfo() const;
  // The payment and activation panels follow the window: its moves, its hiding and showing.
  void PlacePanels();
  void PanelsFollowVisibility(bool visible);
  void ShowTip(const std::string& text);
  void HideTip();
  bool CreatePage();
  void ShutdownPage();
  void PostNcDestroy() override { delete this; }
  CaptionImageSizes ImageSizes() const;
  bool AccountBound() const;

  // The skin, in the window's slots.
  SkinImage backgroundImage_, selectServerImage_, closeImage_, minimizeImage_, clearCacheImage_,
      bossKeyImage_, maximizeImage_, logoImage_, restoreImage_, busyImage_, clearingImage_,
      trialBannerImage_, vipHoverImage_, vipNormalImage_, payImage_;
  SkinFont captionFont_;
  bool tipVisible_ = false;

  CWebCtrlInterFace* site_ = nullptr;
  CWebBrowser browser_;
  std::string loaderTarget_;

  std::shared_ptr<GameWorkerState> worker_;
  std::shared_ptr<ServiceWorkerState> service_;
  std::shared_ptr<net::HeartbeatControl> heartbeat_;
  bool vipBlinkShown_ = false;
  bool chatHiddenWithGame_ = false;
  int bannerFrame_ = -1;
  int busyFrame_ = -1;
  RECT normalRect_{};  // where a restore puts the window back
};

// The game window created last, while its window exists; else nullptr.
CSlignGame* currentGameWindow();
