// The game window: a borderless, resizable window that paints its own 30-pixel caption (logo,
// title, trial banner, VIP button and the row of caption buttons) and shows the game page below
// it. The launcher creates it when the access page opens a game and deletes it when the player
// leaves; the player leaves only through the leave question, which hands control back to the
// launcher (message 1126).
#pragma once

#include <memory>
#include <string>

#include "platform/Wnd.h"
#include "ui/game/GameAnimations.h"
#include "ui/game/GameCaption.h"
#include "ui/skin/SkinImage.h"
#include "ui/skin/SkinText.h"
#include "web/CWebBrowser.h"

class CMainWnd;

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

class CSlignGame : public CWnd, public CWebEvents, public GameCaption {
 public:
  // Creates the window, hidden, with its page loading; GetSafeHwnd() is kNoWindow when that
  // failed.
  CSlignGame();
  ~CSlignGame() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The page.
  void OnTitleChange(const std::string& title) override;
  void OnNewWindow3(const std::string& url, bool* cancel) override;
  void OnBeforeNavigate2(const std::string& url, bool mainFrame, bool* cancel) override;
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

  RECT pageArea;
  bool serviceReceived = false;  // a customer-service parameter was handed over
  bool vipBlinking = false;
  int trackingMouse = 0;
  CWnd* activationWindow = nullptr;
  CWnd* payWindow = nullptr;
  CWnd* chatWindow = nullptr;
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
  void ClosePanel(CWnd** panel);
  void ShowTip(const std::string& text);
  void HideTip();
  void InvalidateRect(const RECT& r);
  bool CreatePage();
  void ShutdownPage();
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
  int bannerFrame_ = -1;
  int busyFrame_ = -1;
  RECT normalRect_{};  // where a restore puts the window back
};

// The game window created last, while its window exists.
CSlignGame* currentGameWindow();
