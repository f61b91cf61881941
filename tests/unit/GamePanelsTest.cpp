// The game window's payment and activation panels on the headless backend: where they lie, that
// they show only once their page has loaded, what their pages' commands do (and that commands
// meant for other windows do nothing), their keys and the desktop's close, their pop-ups, the
// payment addresses that are not opened, and panels left open while the game window goes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Platform.h"
#include "tests/unit/AppTestSupport.h"
#include "tests/unit/ScriptedPage.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/popups/CJihuoWnd.h"
#include "ui/popups/CPayWnd.h"

namespace {

using platform::BrowserEventKind;

constexpr const char* kPayUrl = "http://127.0.0.1:18650/game/s/pay/?name=mrvq&uid=7&server=3";

class GamePanelsTest : public LauncherTest {
 protected:
  void Start(bool accountBound = true) {
    WriteFile(IniPath(), "[mrvq]\nstart=1\n");
    launcher = std::make_unique<CMainWnd>(-1);
    SetMainWindow(launcher.get());
    launcher->ShowWindow(SW_SHOW);
    backend.RunPending();
    launcher->gameMaximized = 0;
    launcher->accountBound = accountBound ? 1 : 0;
    launcher->payParam = kPayUrl;
    launcher->gameUrl = "http://127.0.0.1:18650/game/play/?server=3";
    launcher->SendMessage(kMsgOpenGame);
    backend.RunPending();
    ASSERT_NE(Game(), nullptr);
    gameWorkers_ = Game()->WorkerState();
  }
  void TearDown() override {
    if (launcher) {
      if (launcher->gameWindow.get() != nullptr) {
        backend.messageBoxAnswers = {IDOK};
        launcher->PostMessage(kMsgLeaveGame);
        backend.RunPending();
      }
      for (int i = 0; i < 5000 && GameWorkersRunning(); ++i) {
        backend.Advance(200);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      launcher.reset();
    }
    AppTest::TearDown();
  }

  CSlignGame* Game() { return launcher->gameWindow.get(); }
  HWND GameHwnd() { return Game()->GetSafeHwnd(); }
  POINT In(const RECT& r) { return {r.left + r.Width() / 2, r.top + r.Height() / 2}; }
  void ClickPay() {
    backend.MouseMove(GameHwnd(), In(Game()->payButton));
    backend.Click(GameHwnd(), In(Game()->payButton));
  }
  void ClickBanner() { backend.Click(GameHwnd(), In(Game()->trialBanner)); }
  CPayWnd* Pay() { return Game()->payWindow.get(); }
  CJihuoWnd* Activation() { return Game()->activationWindow.get(); }
  const platform::headless::WindowRecord& Rec(CWnd* w) { return *backend.Window(w->GetSafeHwnd()); }
  void Load(CWebPanel* panel, const std::string& url) {
    platform::BrowserEvent e;
    e.kind = BrowserEventKind::kDocumentComplete;
    e.url = url;
    backend.PageEvent(panel->GetSafeHwnd(), panel->ControlId(), e);
  }
  bool Call(CWebPanel* panel, const std::string& name, std::vector<std::string> args,
            std::string origin = "") {
    const bool ok = headless_test::PageCall(backend, panel->GetSafeHwnd(), panel->ControlId(), name,
                                            args, std::move(origin));
    backend.RunPending();
    return ok;
  }
  int ExitQuestions() {
    int n = 0;
    for (const auto& m : backend.messageBoxes) {
      if (m.text == "确定要退出吗？" && m.caption == "退出提示") ++n;
    }
    return n;
  }
};

TEST_F(GamePanelsTest, ThePaymentPanelLiesTopRightAndShowsOnlyOnceItsPageLoaded) {
  Start();
  ClickPay();
  CPayWnd* pay = Pay();
  ASSERT_NE(pay, nullptr);
  RECT game;
  Game()->GetWindowRect(&game);
  EXPECT_EQ(Rec(pay).rect, (RECT{game.left + 1300 - 400, game.top + 40,
                                 game.left + 1300 - 400 + 238, game.top + 40 + 270}));
  EXPECT_EQ(Rec(pay).params.style, WS_POPUP);
  EXPECT_EQ(Rec(pay).params.exStyle, WS_EX_TOOLWINDOW);
  EXPECT_EQ(Rec(pay).params.owner, GameHwnd());
  EXPECT_EQ(Rec(pay).title, "");
  const auto* page = backend.Browser(pay->GetSafeHwnd(), kPayBrowserId);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->navigations, std::vector<std::string>{kPayUrl});
  EXPECT_EQ(page->params.rect, (RECT{0, 0, 238, 270}));
  EXPECT_TRUE(page->params.noScroll);
  EXPECT_TRUE(page->params.scriptObject);
  // The panel is nothing but its page: it comes on screen once the page has been drawn.
  EXPECT_TRUE(page->params.revealWhenDrawn);
  // The panel trusts its own first address and no configured host of other windows.
  EXPECT_EQ(page->params.trustedOrigins, std::vector<std::string>{"http://127.0.0.1:18650"});

  EXPECT_FALSE(pay->IsWindowVisible());
  Load(pay, "about:blank");  // the engine's empty document for an address it refused
  EXPECT_FALSE(pay->IsWindowVisible());
  Load(pay, kPayUrl);
  EXPECT_TRUE(pay->IsWindowVisible());
  // A second click while it is open changes nothing.
  ClickPay();
  EXPECT_EQ(Pay(), pay);
  EXPECT_TRUE(backend.openedUrls.empty());
}

TEST_F(GamePanelsTest, ClosedBoxClosesThePaymentPanelAndPayingAgainOpensANewOne) {
  Start();
  ClickPay();
  const HWND first = Pay()->GetSafeHwnd();
  Load(Pay(), kPayUrl);
  EXPECT_TRUE(Call(Pay(), "WD_JAPI", {"closedBox", ""}));
  EXPECT_FALSE(CWnd::IsWindow(first));
  EXPECT_EQ(Pay(), nullptr);
  EXPECT_EQ(backend.Browser(first, kPayBrowserId), nullptr);
  launcher->payParam = "https://127.0.0.1:18650/game/s/pay/?again=1";
  ClickPay();
  ASSERT_NE(Pay(), nullptr);
  EXPECT_NE(Pay()->GetSafeHwnd(), first);
  EXPECT_EQ(backend.Browser(Pay()->GetSafeHwnd(), kPayBrowserId)->navigations,
            std::vector<std::string>{launcher->payParam});
}

// A page's command in a panel: whether the panel is still open after it, and the launcher state
// it leaves.
struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  bool stillOpen;
  int accountBound;  // before: 0
};

TEST_F(GamePanelsTest, ThePaymentPageCommandsAndThoseMeantForOtherWindows) {
  const CommandCase cases[] = {
      {"WD_JAPI", {"closedBox", ""}, false, 0},
      {"WD_JAPI", {"closedBox"}, false, 0},
      {"WD_JAPI", {"OpenGame", "http://x/|1|s"}, true, 0},
      {"WD_JAPI", {"openPay", "http://elsewhere/"}, true, 0},
      {"WD_JAPI", {"ShowIM", "a|b|c|d|e|f|g"}, true, 0},
      {"WD_JAPI", {"CloseBindPage", ""}, true, 0},
      {"WD_JAPI", {"AccountBindSuccess", "x"}, true, 0},
      {"WD_JAPI", {"AccountRegisterSuccess", "1"}, true, 0},
      {"WD_JAPI", {"DialogBoxTopInfo", "x"}, true, 0},
      {"API_success", {}, true, 0},
      {"API_close", {}, true, 0},
      {"OpenGameWindowNew", {"http://x/", "b", "c", "d"}, true, 0},
  };
  Start(/*accountBound=*/false);
  for (const CommandCase& c : cases) {
    launcher->accountBound = 0;
    if (Pay() == nullptr) ClickPay();
    ASSERT_NE(Pay(), nullptr) << c.args[0];
    const std::string gameUrl = launcher->gameUrl;
    EXPECT_TRUE(Call(Pay(), c.name, c.args)) << c.name;
    EXPECT_EQ(Pay() != nullptr, c.stillOpen) << c.name << " " << c.args[0];
    EXPECT_EQ(launcher->accountBound, c.accountBound) << c.name << " " << c.args[0];
    EXPECT_EQ(launcher->payParam, kPayUrl);
    EXPECT_EQ(launcher->gameUrl, gameUrl);
    EXPECT_EQ(launcher->imParam, "");
    EXPECT_NE(Game(), nullptr);
  }
}

TEST_F(GamePanelsTest, TheActivationPageCommandsAndThoseMeantForOtherWindows) {
  const CommandCase cases[] = {
      {"API_success", {}, true, 1},
      {"api_SUCCESS", {}, true, 1},
      {"WD_JAPI", {"AccountBindSuccess", "tester01"}, true, 1},
      {"WD_JAPI", {"AccountBindSuccess"}, true, 1},
      {"WD_JAPI", {"CloseBindPage", ""}, false, 0},
      {"API_close", {}, false, 0},
      {"WD_JAPI", {"OpenGame", "http://x/|1|s"}, true, 0},
      {"WD_JAPI", {"openPay", "http://elsewhere/"}, true, 0},
      {"WD_JAPI", {"ShowIM", "a|b|c|d|e|f|g"}, true, 0},
      {"WD_JAPI", {"closedBox", ""}, true, 0},
      {"WD_JAPI", {"ShowBindBtn", ""}, true, 0},
      {"WD_JAPI", {"OpenBindPage", ""}, true, 0},
      {"API_jihuo", {}, true, 0},
  };
  Start(/*accountBound=*/false);
  for (const CommandCase& c : cases) {
    launcher->accountBound = 0;
    if (Activation() == nullptr) ClickBanner();
    ASSERT_NE(Activation(), nullptr) << c.name;
    const std::string gameUrl = launcher->gameUrl;
    EXPECT_TRUE(Call(Activation(), c.name, c.args)) << c.name;
    const std::string what = std::string(c.name) + " " + (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(Activation() != nullptr, c.stillOpen) << what;
    EXPECT_EQ(launcher->accountBound, c.accountBound) << what;
    EXPECT_EQ(launcher->payParam, kPayUrl) << what;
    EXPECT_EQ(launcher->gameUrl, gameUrl) << what;
    EXPECT_EQ(launcher->imParam, "") << what;
    EXPECT_EQ(Pay(), nullptr) << what;
  }
}

TEST_F(GamePanelsTest, OnlyThePanelsOwnOriginReachesItsScriptObject) {
  Start(/*accountBound=*/false);
  ClickPay();
  ClickBanner();
  // An advertisement frame of another site, and the portal itself calling into the payment
  // panel, which trusts only the payment page's origin.
  Call(Pay(), "WD_JAPI", {"closedBox", ""}, "http://ads.example");
  Call(Activation(), "API_success", {}, "http://ads.example");
  Call(Activation(), "WD_JAPI", {"CloseBindPage", ""}, "http://ads.example");
  EXPECT_NE(Pay(), nullptr);
  EXPECT_NE(Activation(), nullptr);
  EXPECT_EQ(launcher->accountBound, 0);
}

TEST_F(GamePanelsTest, TheActivationPanelIsCentredAndTheBannerGoesOnceBound) {
  Start(/*accountBound=*/false);
  ClickBanner();
  CJihuoWnd* activation = Activation();
  ASSERT_NE(activation, nullptr);
  RECT game;
  Game()->GetWindowRect(&game);
  const int x = game.left + (1300 - 479) / 2, y = game.top + (820 - 287) / 2;
  EXPECT_EQ(Rec(activation).rect, (RECT{x, y, x + 479, y + 287}));
  EXPECT_EQ(Rec(activation).params.owner, GameHwnd());
  EXPECT_EQ(Rec(activation).params.exStyle, WS_EX_TOOLWINDOW);
  const auto* page = backend.Browser(activation->GetSafeHwnd(), kActivationBrowserId);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->navigations, std::vector<std::string>{"http://" + launcher->Hosts().portalHost +
                                                        "/game/s/jihuo/?game=pdsn"});
  EXPECT_EQ(page->params.rect, (RECT{0, 0, 479, 287}));
  EXPECT_TRUE(page->params.scriptObject);
  EXPECT_TRUE(page->params.revealWhenDrawn);
  EXPECT_FALSE(activation->IsWindowVisible());
  Load(activation, page->navigations[0]);
  EXPECT_TRUE(activation->IsWindowVisible());
  ClickBanner();  // one at a time
  EXPECT_EQ(Activation(), activation);

  // The page activates the account, then closes the panel; the banner goes within a cycle.
  Call(activation, "API_success", {});
  EXPECT_EQ(launcher->accountBound, 1);
  Call(activation, "WD_JAPI", {"CloseBindPage", ""});
  EXPECT_EQ(Activation(), nullptr);
  for (int i = 0; i < 5000 && Game()->trialBanner != RECT{0, 0, -1, -1}; ++i) {
    backend.Advance(150);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(Game()->trialBanner, (RECT{0, 0, -1, -1}));
}

TEST_F(GamePanelsTest, KeysAndTheDesktopsClose) {
  Start(/*accountBound=*/false);
  ClickPay();
  ClickBanner();
  Load(Pay(), kPayUrl);
  CPayWnd* pay = Pay();
  CJihuoWnd* activation = Activation();
  for (CWebPanel* panel : std::initializer_list<CWebPanel*>{pay, activation}) {
    EXPECT_TRUE(backend.Key(panel->GetSafeHwnd(), VK_ESCAPE));
    EXPECT_TRUE(CWnd::IsWindow(panel->GetSafeHwnd()));
    // Alt+F4 asks whether to leave the program; Cancel leaves everything as it was.
    const int before = ExitQuestions();
    backend.messageBoxAnswers = {IDCANCEL};
    EXPECT_TRUE(backend.Key(panel->GetSafeHwnd(), VK_F4, /*sys=*/true));
    EXPECT_EQ(ExitQuestions(), before + 1);
    EXPECT_TRUE(CWnd::IsWindow(panel->GetSafeHwnd()));
  }
  // The desktop's close of the payment panel asks the same question; of the activation panel
  // it does what the page's close does.
  backend.messageBoxAnswers = {IDCANCEL};
  backend.RequestClose(pay->GetSafeHwnd());
  backend.RunPending();
  EXPECT_EQ(ExitQuestions(), 3);
  EXPECT_EQ(Pay(), pay);
  backend.RequestClose(activation->GetSafeHwnd());
  backend.RunPending();
  EXPECT_EQ(Activation(), nullptr);
  EXPECT_EQ(ExitQuestions(), 3);
  EXPECT_NE(Game(), nullptr);
  EXPECT_TRUE(launcher->IsWindowVisible() == FALSE);
}

TEST_F(GamePanelsTest, PopUpsGoToTheBrowserFromThePaymentPanelOnlyAfterAClick) {
  Start(/*accountBound=*/false);
  ClickPay();
  ClickBanner();
  auto popUp = [&](CWebPanel* panel, const std::string& url, bool click) {
    platform::BrowserEvent e;
    e.kind = BrowserEventKind::kNewWindow;
    e.url = url;
    e.userGesture = click;
    return backend.PageEvent(panel->GetSafeHwnd(), panel->ControlId(), e);
  };
  popUp(Pay(), "http://127.0.0.1:18650/?g=mrvq", true);
  popUp(Pay(), "http://ads.example/", false);
  popUp(Pay(), "javascript:alert(1)", true);
  popUp(Pay(), "file:///etc/passwd", true);
  EXPECT_EQ(popUp(Activation(), "http://127.0.0.1:18650/?g=mrvq", true), true);
  EXPECT_EQ(backend.openedUrls, std::vector<std::string>{"http://127.0.0.1:18650/?g=mrvq"});
  EXPECT_NE(Pay(), nullptr);
  EXPECT_NE(Activation(), nullptr);
}

TEST_F(GamePanelsTest, PaymentAddressesThatAreNotWebAddressesOpenNothing) {
  Start();
  for (const char* address : {"javascript:alert(1)", "file:///etc/passwd", "garbage", "http:",
                              " http://127.0.0.1/", "data:text/html,<p>x", "about:blank"}) {
    launcher->payParam = address;
    ClickPay();
    EXPECT_EQ(Pay(), nullptr) << address;
  }
  EXPECT_TRUE(backend.openedUrls.empty());
  EXPECT_TRUE(backend.messageBoxes.empty());
}

TEST_F(GamePanelsTest, APanelWhosePageCannotBeMadeIsNotKept) {
  Start(/*accountBound=*/false);
  backend.refuseBrowsers = true;
  ClickPay();
  ClickBanner();
  EXPECT_EQ(Pay(), nullptr);
  EXPECT_EQ(Activation(), nullptr);
  EXPECT_TRUE(backend.messageBoxes.empty());
  // The next press makes one.
  backend.refuseBrowsers = false;
  ClickPay();
  ClickBanner();
  EXPECT_NE(Pay(), nullptr);
  EXPECT_NE(Activation(), nullptr);
}

TEST_F(GamePanelsTest, PanelsFollowTheGameWindow) {
  Start(/*accountBound=*/false);
  ClickPay();
  ClickBanner();
  Load(Pay(), kPayUrl);  // the activation page has not loaded
  Game()->MoveWindow(100, 50, 1300, 820);
  EXPECT_EQ(Rec(Pay()).rect.left, 100 + 900);
  EXPECT_EQ(Rec(Pay()).rect.top, 50 + 40);
  EXPECT_EQ(Rec(Activation()).rect.left, 100 + (1300 - 479) / 2);
  // The boss key hides the game window and with it the panels; showing it again brings back
  // only the panel whose page has loaded.
  launcher->ToggleVisibility();
  EXPECT_FALSE(Pay()->IsWindowVisible());
  EXPECT_FALSE(Activation()->IsWindowVisible());
  // A page that completes while the game is hidden waits for the game to come back.
  Load(Activation(), "http://127.0.0.1:18650/game/s/jihuo/?game=pdsn");
  EXPECT_FALSE(Activation()->IsWindowVisible());
  launcher->ToggleVisibility();
  EXPECT_TRUE(Pay()->IsWindowVisible());
  EXPECT_TRUE(Activation()->IsWindowVisible());
}

// Resized from an edge, maximised or restored, the game window keeps the payment panel 400 from
// its right edge and 40 from its top, and the activation panel in its middle.
TEST_F(GamePanelsTest, PanelsKeepTheirPlaceWhenTheGameWindowIsResized) {
  Start(/*accountBound=*/false);
  ClickPay();
  ClickBanner();
  Load(Pay(), kPayUrl);
  const struct {
    RECT game;
  } cases[] = {{{310, 111, 1610, 931}}, {{310, 111, 1510, 931}}, {{200, 111, 1510, 931}},
               {{200, 60, 1510, 700}},  {{0, 0, 1920, 1080}},    {{310, 111, 1610, 931}}};
  for (const auto& c : cases) {
    Game()->MoveWindow(c.game.left, c.game.top, c.game.Width(), c.game.Height());
    EXPECT_EQ(Rec(Pay()).rect, (RECT{c.game.right - 400, c.game.top + 40, c.game.right - 400 + 238,
                                     c.game.top + 40 + 270}))
        << c.game.left << "," << c.game.top << " " << c.game.Width() << "x" << c.game.Height();
    const int x = c.game.left + (c.game.Width() - 479) / 2;
    const int y = c.game.top + (c.game.Height() - 287) / 2;
    EXPECT_EQ(Rec(Activation()).rect, (RECT{x, y, x + 479, y + 287}))
        << c.game.Width() << "x" << c.game.Height();
  }
}

TEST_F(GamePanelsTest, PanelsOpenWhileTheGameWindowGoesLeaveNothingBehind) {
  Start(/*accountBound=*/false);
  ClickPay();
  ClickBanner();
  const HWND pay = Pay()->GetSafeHwnd(), activation = Activation()->GetSafeHwnd();
  // The player leaves through the close button and answers OK.
  backend.messageBoxAnswers = {IDOK};
  backend.MouseMove(GameHwnd(), In(Game()->closeButton));
  backend.Click(GameHwnd(), In(Game()->closeButton));
  backend.RunPending();
  EXPECT_EQ(launcher->gameWindow.get(), nullptr);
  EXPECT_FALSE(CWnd::IsWindow(pay));
  EXPECT_FALSE(CWnd::IsWindow(activation));
  EXPECT_EQ(backend.Browser(pay, kPayBrowserId), nullptr);
  EXPECT_EQ(backend.Browser(activation, kActivationBrowserId), nullptr);
  // Messages the pages had on their way find nobody.
  platform::PostMessage(pay, WM_CLOSE, 0, 0);
  backend.RunPending();
}

TEST_F(GamePanelsTest, AGameWindowDestroyedFromOutsideTakesItsPanelsAlong) {
  Start(/*accountBound=*/false);
  ClickPay();
  ClickBanner();
  const HWND pay = Pay()->GetSafeHwnd(), activation = Activation()->GetSafeHwnd();
  // The game window deletes itself once its window is gone; its panels go with it.
  Game()->DestroyWindow();
  EXPECT_EQ(Game(), nullptr);
  EXPECT_FALSE(CWnd::IsWindow(pay));
  EXPECT_FALSE(CWnd::IsWindow(activation));
  EXPECT_EQ(backend.Browser(pay, kPayBrowserId), nullptr);
  backend.RunPending();
}

}  // namespace
