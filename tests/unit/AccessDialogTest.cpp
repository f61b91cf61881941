// The access dialog over the launcher: its page's calls and navigations, the reveal, the keys and
// the show rule.
#include <gtest/gtest.h>

#include "app/CIniSettings.h"
#include "platform/IniStore.h"
#include "platform/Platform.h"
#include "tests/unit/AppTestSupport.h"
#include "tests/unit/ScriptedPage.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/popups/CWebDlg.h"

namespace {

TEST(OpenGameParamTest, SplitsAtTheFirstTwoBars) {
  const struct {
    const char* parameter;
    std::array<const char*, 3> fields;
  } cases[] = {
      {"http://g/|x|服务器1", {"http://g/", "x", "服务器1"}},
      {"http://g/|s2", {"http://g/", "", "s2"}},
      {"a|b|c|d|e", {"a", "b", "c|d|e"}},
      {"http://g/", {"http://g/", "", ""}},
      {"", {"", "", ""}},
      {"|", {"", "", ""}},
      {"||s", {"", "", "s"}},
      {"a||", {"a", "", ""}},
  };
  for (const auto& c : cases) {
    const auto fields = SplitOpenGameParam(c.parameter);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(fields[i], c.fields[i]) << c.parameter << " " << i;
  }
}

// Characters with a meaning in a query must be escaped, or an identifier such as "a&b=c" would add
// a parameter of its own and the # in "#x y" would cut the query short.
TEST(AccessPageUrlTest, IdentifiersStayQueryValues) {
  EXPECT_EQ(AccessPageUrl("p.example", "12345", "678"),
            "http://p.example/game/s/wdAccess/?name=mrvq&uid=12345&suid=678");
  EXPECT_EQ(AccessPageUrl("p.example", "a&b=c", "#x y"),
            "http://p.example/game/s/wdAccess/?name=mrvq&uid=a%26b%3Dc&suid=%23x%20y");
}

// The tests send page events and calls as the browser would, then read the launcher's fields and
// the backend's records. The helpers go through the dialog's window, so Start has to come first
// and must have made a dialog.
class AccessDialogTest : public LauncherTest {
 protected:
  // The default uid and filename entries are the ones that turn up as uid and suid in the page's
  // address.
  void Start(const char* ini = "[mrvq]\nstart=1\nuid=12345\nfilename=678\n", int mode = -1) {
    StartLauncher(ini, mode);
  }
  CWebDlg* Dialog() { return launcher->AccessDialog(); }
  HWND DialogHwnd() { return Dialog()->GetSafeHwnd(); }
  bool DialogShown() { return backend.Window(DialogHwnd())->shown; }
  void Complete(const std::string& url = "http://127.0.0.1:18650/game/s/wdAccess/") {
    platform::BrowserEvent e;
    e.kind = platform::BrowserEventKind::kDocumentComplete;
    e.url = url;
    backend.PageEvent(DialogHwnd(), kAccessBrowserId, e);
  }
  bool Call(const std::string& name, std::vector<std::string> args) {
    return headless_test::PageCall(backend, DialogHwnd(), kAccessBrowserId, name, args);
  }
};

TEST_F(AccessDialogTest, LoadsTheAccessPageOverTheBrowserAreaAndRevealsOnce) {
  Start();
  ASSERT_NE(Dialog(), nullptr);
  const auto* page = backend.Browser(DialogHwnd(), kAccessBrowserId);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->navigations,
            std::vector<std::string>{
                "http://127.0.0.1:18650/game/s/wdAccess/?name=mrvq&uid=12345&suid=678"});
  EXPECT_FALSE(page->params.noScroll);
  EXPECT_TRUE(page->params.scriptObject);
  // Painted plainly: the page stays loaded, hidden, through every game.
  EXPECT_FALSE(page->params.accelerated);
  // The dialog covers (383, 196) to (987, 529) within the launcher, 604 by 333, so it starts at
  // (746, 373) on screen. Moving the launcher to (10, 20) further down must therefore give (393,
  // 216, 997, 549).
  EXPECT_EQ(backend.Window(DialogHwnd())->rect, (RECT{363 + 383, 177 + 196, 363 + 987, 177 + 529}));
  EXPECT_EQ(page->params.rect, (RECT{0, 0, 604, 333}));  // filling the dialog
  // Hidden until the page has completed once; the engine's empty stand-in for an address it
  // refused does not count.
  EXPECT_FALSE(DialogShown());
  Complete("about:blank");
  EXPECT_FALSE(DialogShown());

  Complete();
  EXPECT_TRUE(DialogShown());
  EXPECT_EQ(launcher->accessPending, 0);

  // The dialog follows the launcher.
  launcher->ShowWindow(SW_HIDE);
  EXPECT_FALSE(DialogShown());
  launcher->ShowWindow(SW_SHOW);
  EXPECT_TRUE(DialogShown());
  launcher->MoveWindow(10, 20, 1194, 725);
  EXPECT_EQ(backend.Window(DialogHwnd())->rect, (RECT{393, 216, 997, 549}));
}

TEST_F(AccessDialogTest, HiddenStartMakesTheDialogAtFirstShowing) {
  // Started with mode 1, the launcher has no dialog until it is first shown. Even then the dialog
  // stays hidden, since its page has not completed yet.
  Start("[mrvq]\nstart=1\n", 1);
  EXPECT_EQ(launcher->AccessDialog(), nullptr);
  launcher->ShowWindow(SW_SHOW);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(backend.Window(DialogHwnd())->rect, (RECT{746, 373, 1350, 706}));
  EXPECT_FALSE(DialogShown());
}

// WD_JAPI takes a command name and one parameter text, while the other calls are methods of their
// own; both kinds end in launcher fields, which is where the test looks.
TEST_F(AccessDialogTest, PageCallsWriteTheLauncherState) {
  Start();
  Call("API_jihuo", {});
  EXPECT_EQ(launcher->accountBound, 0);
  Call("api_success", {});
  EXPECT_EQ(launcher->accountBound, 1);
  Call("WD_JAPI", {"openPay", "http://pay.example/?o=1"});
  EXPECT_EQ(launcher->payParam, "http://pay.example/?o=1");
  Call("WD_JAPI", {"ShowIM", "a|b|c|d|e|f|g"});
  EXPECT_EQ(launcher->imParam, "a|b|c|d|e|f|g");

  // Split at the bars, the first field becomes the game address and the third the server name.
  // Opening the game also hides the launcher.
  Call("WD_JAPI", {"OpenGame", "http://127.0.0.1:18650/game/play/?s=3|x|三区"});
  EXPECT_EQ(launcher->gameUrl, "http://127.0.0.1:18650/game/play/?s=3");
  EXPECT_EQ(launcher->serverName, "三区");
  ASSERT_NE(launcher->gameWindow.get(), nullptr);
  EXPECT_FALSE(launcher->IsWindowVisible());

  // Here separate arguments replace the barred text: the first is the address and the third the
  // server name. It arrives while the game window of the call above is open.
  Call("OpenGameWindowNew", {"http://127.0.0.1:18650/game/play/?s=4", "b", "四区", "d"});
  EXPECT_EQ(launcher->gameUrl, "http://127.0.0.1:18650/game/play/?s=4");
  EXPECT_EQ(launcher->serverName, "四区");
}

TEST_F(AccessDialogTest, RegistrationIsRecordedOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "the data folder is the shell's known folder of roaming application data on "
                  "Windows, which a test cannot move into a home of its own (tests running side by "
                  "side would share the real one)";
#endif
  // Set before the launcher starts, so that the marker is written inside the test's own directory.
  backend.env["XDG_DATA_HOME"] = dir + "/data";
  Start();
  const std::string marker = dir + "/data/Ferrinwd/data.dat";
  // "3" leaves both the flag and the file untouched, while "1" sets both.
  Call("WD_JAPI", {"AccountRegisterSuccess", "3"});
  EXPECT_EQ(launcher->registered, 0);
  EXPECT_FALSE(platform::FileExists(marker));
  Call("WD_JAPI", {"AccountRegisterSuccess", "1"});
  EXPECT_EQ(launcher->registered, 1);
  EXPECT_EQ(platform::ReadProfileString(marker, "account", "reg", ""), "1");
  // Deleting the marker first makes its absence afterwards proof that the call with "2" wrote
  // nothing.
  std::remove(marker.c_str());
  Call("WD_JAPI", {"AccountRegisterSuccess", "2"});
  EXPECT_FALSE(platform::FileExists(marker));
}

// PageEvent answers whether the event was cancelled. A navigation to an address with client=1
// opens the game and still goes ahead; pop-ups are cancelled, and their address goes to the game,
// to the player's browser, or nowhere.
TEST_F(AccessDialogTest, ClientAddressesOpenTheGameOtherPopUpsTheBrowser) {
  Start();
  platform::BrowserEvent nav;
  nav.kind = platform::BrowserEventKind::kBeforeNavigate;
  nav.url = "http://127.0.0.1:18650/game/play/?client=1&s=2";
  EXPECT_EQ(backend.PageEvent(DialogHwnd(), kAccessBrowserId, nav), false);  // not cancelled
  EXPECT_EQ(launcher->gameUrl, nav.url);
  EXPECT_NE(launcher->gameWindow.get(), nullptr);

  // Pop-ups the player clicked for.
  platform::BrowserEvent pop;
  pop.kind = platform::BrowserEventKind::kNewWindow;
  pop.userGesture = true;
  pop.url = "http://127.0.0.1:18650/other/?client=1";
  EXPECT_EQ(backend.PageEvent(DialogHwnd(), kAccessBrowserId, pop), true);
  EXPECT_EQ(launcher->gameUrl, pop.url);
  EXPECT_TRUE(backend.openedUrls.empty());

  pop.url = "https://news.example/";
  EXPECT_EQ(backend.PageEvent(DialogHwnd(), kAccessBrowserId, pop), true);
  // A file address must not reach the player's browser: the list below still holds the https one
  // alone.
  pop.url = "file:///etc/passwd";
  backend.PageEvent(DialogHwnd(), kAccessBrowserId, pop);
  EXPECT_EQ(backend.openedUrls, std::vector<std::string>{"https://news.example/"});

  // Pop-ups a script opens by itself (an advertisement frame clicking its own links) are dropped:
  // nothing opens, nothing is recorded.
  pop.userGesture = false;
  pop.url = "https://ads.example/";
  EXPECT_EQ(backend.PageEvent(DialogHwnd(), kAccessBrowserId, pop), true);
  // Without a click even client=1 does not open the game, so its address stays the earlier one.
  pop.url = "http://127.0.0.1:18650/ad/?client=1";
  backend.PageEvent(DialogHwnd(), kAccessBrowserId, pop);
  EXPECT_EQ(backend.openedUrls, std::vector<std::string>{"https://news.example/"});
  EXPECT_EQ(launcher->gameUrl, "http://127.0.0.1:18650/other/?client=1");
}

TEST_F(AccessDialogTest, KeysOfThePage) {
  Start();
  Complete();
  // True means the dialog took the key. The window check below shows that Escape does not close
  // it; Backspace, like Return, is left to the page.
  EXPECT_TRUE(backend.Key(DialogHwnd(), VK_ESCAPE));
  EXPECT_TRUE(backend.Key(DialogHwnd(), VK_F5));
  EXPECT_FALSE(backend.Key(DialogHwnd(), VK_RETURN));  // the page's, not the dialog's
  EXPECT_TRUE(CWnd::IsWindow(DialogHwnd()));
  EXPECT_FALSE(backend.Key(DialogHwnd(), VK_BACK));
  EXPECT_TRUE(backend.messageBoxes.empty());
}

TEST_F(AccessDialogTest, TheDesktopsCloseOfThePageIsTheLaunchersClose) {
  // The window manager's close aimed at the page (Alt+F4 while the page has the focus) closes
  // the launcher as its own close request does, without a question: with "CloseType" 1 both
  // hide to the tray and come back together, else the program ends.
  const struct {
    const char* closeType;
    bool ends;
  } cases[] = {{"1", false}, {"2", true}, {"0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closeType);
    Start(("[mrvq]\nstart=1\nCloseType=" + std::string(c.closeType) + "\n").c_str());
    Complete();
    const HWND dialog = DialogHwnd();
    backend.RequestClose(dialog);
    EXPECT_TRUE(backend.messageBoxes.empty());
    if (c.ends) {
      EXPECT_EQ(launcher->GetSafeHwnd(), kNoWindow);
      EXPECT_FALSE(CWnd::IsWindow(dialog));
      EXPECT_EQ(backend.quitCode, 0);
      // The settings given to Start hold no hotkey, so a value here shows that the program wrote
      // one itself before ending.
      EXPECT_EQ(platform::ReadProfileString(IniPath(), "mrvq", "hotkey", ""), "121");
    } else {
      ASSERT_TRUE(CWnd::IsWindow(dialog));
      EXPECT_FALSE(launcher->IsWindowVisible());
      EXPECT_FALSE(DialogShown());
      backend.ClickTray(WM_LBUTTONDBLCLK);
      EXPECT_TRUE(launcher->IsWindowVisible());
      EXPECT_TRUE(DialogShown());
      // The same page, not a new one.
      EXPECT_EQ(backend.Browser(dialog, kAccessBrowserId)->navigations.size(), 1u);
    }
    // The launcher goes before the backend's records are cleared, so nothing it leaves on its way
    // out reaches the next round.
    launcher.reset();
    backend.trayIcons.clear();
    backend.hotKeys.clear();
    backend.quitCode.reset();
  }
}

TEST_F(AccessDialogTest, LeavingTheGameReloadsThePageAndShowsTheLauncher) {
  Start();
  Complete();
  Call("WD_JAPI", {"OpenGame", "http://g/|x|s"});
  ASSERT_NE(launcher->gameWindow.get(), nullptr);
  // The message is posted, not sent, so its effects can only be checked after RunPending delivers
  // it.
  launcher->PostMessage(kMsgLeaveGame);
  backend.RunPending();
  EXPECT_EQ(launcher->gameWindow.get(), nullptr);
  // The page is refreshed rather than given a new address, and the count rises by one per leave: 1
  // here, 2 below.
  EXPECT_EQ(backend.Browser(DialogHwnd(), kAccessBrowserId)->refreshes, 1);
  EXPECT_TRUE(launcher->IsWindowVisible());
  EXPECT_TRUE(DialogShown());

  // Without a game window it still reloads and shows.
  launcher->PostMessage(kMsgLeaveGame);
  backend.RunPending();
  EXPECT_EQ(backend.Browser(DialogHwnd(), kAccessBrowserId)->refreshes, 2);
}

TEST_F(AccessDialogTest, FullCloseCancelsTheDialog) {
  Start();
  // The handle is kept first, as the launcher's pointer to the dialog is null once the close is
  // done. SendMessage runs the close before it returns, so the checks follow without RunPending.
  const HWND dialog = DialogHwnd();
  launcher->SendMessage(WM_CLOSE);
  EXPECT_FALSE(CWnd::IsWindow(dialog));
  EXPECT_EQ(backend.Browser(dialog, kAccessBrowserId), nullptr);
  EXPECT_EQ(launcher->accessDialog, nullptr);
}

}  // namespace
