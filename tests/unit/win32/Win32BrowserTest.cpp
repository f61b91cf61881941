// The browser view on Windows: the WebBrowser control in a native window of the test's own,
// driven through the page windows' own classes (CWebBrowser, CWebCtrlInterFace) as on Linux,
// with the system's JScript engine standing in for a page's script.
//
// What Wine shows here: it makes and hosts the control, but has no HTML engine (no Gecko), so a
// navigation raises BeforeNavigate2 and then NavigateError, no document ever exists, and pop-ups,
// titles and window.close() never come from a page. The script object is therefore reached the
// way the control reaches it (its site's GetExternal) and called by a real script engine.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Origin.h"
#include "platform/Platform.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/win32/Win32Browser.h"
#include "platform/win32/api/External.h"
#include "platform/win32/api/WebBrowser.h"
#include "tests/support/win32/PageHost.h"
#include "web/CWebBrowser.h"

namespace {

constexpr int kWaitMs = 10000;

// The headless backend with the real control as its browser view, in the test's own window.
class ControlBackend : public platform::headless::HeadlessBackend {
 public:
  intptr_t host = 0;
  platform::NativeBrowser* last = nullptr;
  std::unique_ptr<platform::NativeBrowser> CreateBrowser(
      HWND parent, const platform::BrowserParams& params) override {
    auto view = platform::win32::CreateWin32Browser(parent, host, params);
    last = view.get();
    return view;
  }
};

// A page window as the system's are: it owns a browser and, when asked, a script object.
class PageWindow : public CWnd, public IJSDispatch, public CWebEvents {
 public:
  std::vector<std::string> seen;          // the browser's events
  std::vector<std::string> calls;         // the page's calls
  std::vector<std::string> cancelPrefix;  // navigations to these addresses are cancelled
  bool cancelNewWindows = true;
  bool closeOnCall = false;  // the window closes its view on the page's first call

  void OnBeforeNavigate2(const std::string& url, bool* cancel) override {
    seen.push_back("before:" + url);
    for (const std::string& p : cancelPrefix) {
      if (url.rfind(p, 0) == 0) *cancel = true;
    }
  }
  void OnNavigateComplete2(const std::string& url) override { seen.push_back("committed:" + url); }
  void OnNavigateError(const std::string& url) override { seen.push_back("failed:" + url); }
  void OnDocumentComplete(const std::string& url) override { seen.push_back("done:" + url); }
  void OnNewWindow3(const std::string& url, bool* cancel) override {
    seen.push_back("new:" + url);
    *cancel = cancelNewWindows;
  }

  void OnApiJihuo() override { Call("ApiJihuo"); }
  void OnApiSuccess() override { Call("ApiSuccess"); }
  void OnApiClose() override { Call("ApiClose"); }
  void OnOpenGame(std::string p) override { Call("OpenGame:" + p); }
  void OnShowIM(std::string p) override { Call("ShowIM:" + p); }
  void OnDialogBoxTopInfo(std::string p) override { Call("DialogBoxTopInfo:" + p); }
  void OnOpenPay(std::string p) override { Call("OpenPay:" + p); }
  void OnClosedBox() override { Call("ClosedBox"); }
  void OnAccountBindSuccess(std::string p) override { Call("AccountBindSuccess:" + p); }
  void OnOpenGameWindowNew(std::string a, std::string b, std::string c, int flag) override {
    Call("OpenGameWindowNew:" + a + "," + b + "," + c + "," + std::to_string(flag));
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == platform::WM_BROWSEREVENT && browser.OnBrowserEvent(wParam, lParam, this)) {
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  CWebBrowser browser;

 private:
  void Call(std::string what) {
    calls.push_back(std::move(what));
    if (closeOnCall) browser.DestroyWindow();
  }
};

bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class Win32BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.Install();
    backend.host = wintest::MakeHostWindow(640, 400);
    ASSERT_NE(backend.host, 0) << "no native window (Wine needs a display or its null driver)";
  }
  void TearDown() override {
    window.DestroyWindow();
    wintest::DestroyHostWindow(backend.host);
    backend.RunPending();
  }
  ~Win32BrowserTest() override { platform::SetBackend(nullptr); }

  // The access page's window: control 119, scroll bars allowed, a script object for the
  // portal's documents.
  bool Open(bool script, bool noScroll = false) {
    window.CreateEx(0, "page", WS_POPUP, RECT{0, 0, 604, 333}, nullptr);
    auto* site = new CWebCtrlInterFace(noScroll);
    if (script) site->SetScriptObject(new CJSDispatch(&window));
    site->AddRef();
    const bool ok = window.browser.Create(&window, RECT{10, 20, 614, 353}, 119, site,
                                          platform::OriginsOfHost("portal.example"));
    site->Release();
    return ok;
  }
  void* Control() { return platform::win32::ControlOf(*backend.last); }
  // Navigates and waits until the control reports the navigation's failure (Wine has no engine).
  bool NavigateAndWait(const std::string& url) {
    window.browser.Navigate(url);
    return wintest::PumpUntil([&] { return Has(window.seen, "failed:" + url); }, kWaitMs);
  }
  // Runs a page's script against what the control's site hands out as window.external.
  wintest::ScriptRun RunPageScript(const std::string& code) {
    void* external = wintest::ExternalOf(Control());
    wintest::ScriptRun run = wintest::RunJScript(code, external);
    w32::ReleaseExternal(external);
    return run;
  }

  ControlBackend backend;
  PageWindow window;
};

// The control sits in the native window, sized and shown as the window asks, styled by the site
// (no border, scroll bars as the site says, no context menu), and the program's document mode is
// set for this executable.
TEST_F(Win32BrowserTest, TheControlIsHostedAsTheSiteStylesIt) {
  ASSERT_TRUE(Open(/*script=*/false, /*noScroll=*/true));
  ASSERT_NE(backend.last, nullptr);
  const intptr_t control = wintest::ControlWindowOf(Control());
  ASSERT_NE(control, 0);
  EXPECT_EQ(wintest::ParentOf(control), backend.host);
  EXPECT_EQ(wintest::BoxInParent(control), (wintest::WindowBox{10, 20, 614, 353}));
  window.browser.MoveWindow(RECT{0, 0, 300, 200});
  EXPECT_EQ(wintest::BoxInParent(control), (wintest::WindowBox{0, 0, 300, 200}));
  window.browser.ShowWindow(false);
  EXPECT_FALSE(wintest::IsShown(control));
  window.browser.ShowWindow(true);
  EXPECT_TRUE(wintest::IsShown(control));
  window.browser.SetFocus();
  // Keys for windows outside every view are not the control's.
  EXPECT_FALSE(platform::win32::PreTranslateBrowserKey(backend.host, WM_KEYDOWN, VK_TAB, 0));

  EXPECT_EQ(wintest::HostInfoFlags(Control()), 0x4 | 0x8);  // no border, no scroll bars
  EXPECT_TRUE(wintest::ContextMenuTakenBySite(Control()));
  EXPECT_EQ(w32::BrowserEmulation("mrvq_win_unit_tests.exe"), 11001u);
}

// Without a native window to sit in there is no view, and the page window hears so.
TEST_F(Win32BrowserTest, NoNativeWindowNoView) {
  wintest::DestroyHostWindow(backend.host);
  for (intptr_t host : {intptr_t{0}, backend.host}) {
    backend.host = host;
    EXPECT_FALSE(Open(true)) << host;
    window.DestroyWindow();
  }
  backend.host = 0;
}

TEST_F(Win32BrowserTest, ScrollBarsStayWhenTheSiteAllowsThem) {
  ASSERT_TRUE(Open(/*script=*/false, /*noScroll=*/false));
  EXPECT_EQ(wintest::HostInfoFlags(Control()), 0x4);
}

// Every navigation is asked first with its address; a cancelled one goes nowhere, the others
// fail under Wine (no engine) and say so.
TEST_F(Win32BrowserTest, NavigationsAreAskedFirstAndACancelStopsThem) {
  ASSERT_TRUE(Open(false));
  window.cancelPrefix = {"http://blocked.example/"};
  ASSERT_TRUE(NavigateAndWait("http://portal.example/game/s/wdAccess/?name=mrvq&uid=玩家"));
  EXPECT_EQ(window.seen.front(),
            "before:http://portal.example/game/s/wdAccess/?name=mrvq&uid=玩家");
  EXPECT_EQ(window.browser.LocationURL(),
            "http://portal.example/game/s/wdAccess/?name=mrvq&uid=玩家");

  window.seen.clear();
  window.browser.Navigate("http://blocked.example/x");
  // The next navigation's failure comes after anything the cancelled one would have raised.
  ASSERT_TRUE(NavigateAndWait("http://portal.example/two"));
  EXPECT_EQ(window.seen.front(), "before:http://blocked.example/x");
  EXPECT_FALSE(Has(window.seen, "failed:http://blocked.example/x"));
  EXPECT_EQ(window.browser.LocationURL(), "http://portal.example/two");
}

// A pop-up never opens a window of the control's own: the window hears of the ones the
// player's click asked for, and those a script made alone are dropped.
TEST_F(Win32BrowserTest, NewWindowsGoToTheWindowAndTheControlOpensNone) {
  ASSERT_TRUE(Open(false));
  struct Case {
    uint32_t flags;
    bool windowHears;
  };
  const Case cases[] = {{0x2 /* user initiated */, true},
                        {0x80 /* user requested */, true},
                        {0x0 /* a script alone */, false}};
  for (const Case& c : cases) {
    window.seen.clear();
    const std::optional<bool> cancelled =
        wintest::RaiseNewWindow3(Control(), "http://pay.example/?g=mrvq", c.flags);
    ASSERT_TRUE(cancelled.has_value()) << "no event sink on the control";
    EXPECT_TRUE(*cancelled) << c.flags;
    EXPECT_EQ(Has(window.seen, "new:http://pay.example/?g=mrvq"), c.windowHears) << c.flags;
  }
}

// The page's calls through a real script engine reach the window's operations, synchronously and
// by the bridge's names in any letter case; the version commands answer the page.
TEST_F(Win32BrowserTest, PageScriptReachesTheWindowThroughTheScriptObject) {
  ASSERT_TRUE(Open(true));
  ASSERT_TRUE(NavigateAndWait("http://portal.example/game/"));
  struct Case {
    const char* script;
    std::vector<std::string> calls;
    const char* value;
  };
  const Case cases[] = {
      {"external.WD_JAPI('OpenGame', 'http://s1.game.example/|x|一区')",
       {"OpenGame:http://s1.game.example/|x|一区"},
       ""},
      {"external.wd_japi('ShowIM', 'a|b|c|d|e|f|g')", {"ShowIM:a|b|c|d|e|f|g"}, ""},
      {"external.WD_JAPI('DialogBoxTopInfo', '您好')", {"DialogBoxTopInfo:您好"}, ""},
      {"external.WD_JAPI('openPay')", {"OpenPay:"}, ""},
      {"external.WD_JAPI('x', 'y', 'closedBox')", {"ClosedBox"}, ""},
      {"external.WD_JAPI('AccountBindSuccess', 'u1')", {"AccountBindSuccess:u1"}, ""},
      {"external.OpenGameWindowNew('1', '2', '3', '4')", {"OpenGameWindowNew:1,2,3,0"}, ""},
      {"external.API_JIHUO()", {"ApiJihuo"}, ""},
      {"external.API_success(); 0", {"ApiSuccess"}, "0"},
      {"external.API_success; 0", {"ApiSuccess"}, "0"},  // a bare read acts like a call
      {"external.api_close()", {"ApiClose"}, ""},
      {"external.WD_JAPI('getApiVersion')", {}, "1"},
      {"external.WD_JAPI('getClientVersion', 'p')", {}, "1001"},
      {"typeof external.WD_JAPI('ShowIM', 'p')", {"ShowIM:p"}, "undefined"},
      // Arguments in their script string form.
      {"external.WD_JAPI('ShowIM', 42)", {"ShowIM:42"}, ""},
      {"external.WD_JAPI('ShowIM', 1.5)", {"ShowIM:1.5"}, ""},
      {"external.WD_JAPI('ShowIM', true)", {"ShowIM:true"}, ""},
      {"external.WD_JAPI('ShowIM', null)", {"ShowIM:"}, ""},
      {"external.WD_JAPI('ShowIM', 'a\\u0000b')", {std::string("ShowIM:a\0b", 10)}, ""},
  };
  for (const Case& c : cases) {
    window.calls.clear();
    const wintest::ScriptRun run = RunPageScript(c.script);
    ASSERT_TRUE(run.engine) << "no JScript engine";
    EXPECT_TRUE(run.ok) << c.script << ": " << run.error;
    EXPECT_EQ(window.calls, c.calls) << c.script;
    EXPECT_EQ(run.value, c.value) << c.script;
  }
}

// Names the bridge does not know are the page's ordinary script error and reach nothing; calls
// with too few or too many arguments do what the bridge defines (missing ones are empty).
TEST_F(Win32BrowserTest, WrongNamesAndArgumentCountsBehaveAsTheBridgeDefines) {
  ASSERT_TRUE(Open(true));
  ASSERT_TRUE(NavigateAndWait("http://portal.example/game/"));
  for (const char* script : {"external.Nope()", "external.WD_JAPIX('OpenGame', 'p')",
                             "external.xWD_JAPI('OpenGame', 'p')", "external.CloseRequest()"}) {
    window.calls.clear();
    const wintest::ScriptRun run = RunPageScript(script);
    EXPECT_FALSE(run.ok) << script;
    EXPECT_TRUE(window.calls.empty()) << script;
  }
  struct Case {
    const char* script;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"external.WD_JAPI()", {}},
      {"external.WD_JAPI('ShowIM', 'p', 'q')", {}},  // three: the last is the command
      {"external.OpenGameWindowNew('a')", {"OpenGameWindowNew:,,,0"}},
      {"external.OpenGameWindowNew('a', 'b', 'c')", {"OpenGameWindowNew:,a,b,0"}},
      {"external.API_close('ignored')", {"ApiClose"}},
  };
  for (const Case& c : cases) {
    window.calls.clear();
    const wintest::ScriptRun run = RunPageScript(c.script);
    EXPECT_TRUE(run.ok) << c.script << ": " << run.error;
    EXPECT_EQ(window.calls, c.calls) << c.script;
  }
}

// The script object goes by the origin of what the control shows: the portal's and the first
// address's get it, another site gets none, and calls from an object a page kept once the
// control moved on reach nothing. A page without a script object never gets one.
TEST_F(Win32BrowserTest, OnlyTrustedOriginsGetTheScriptObject) {
  ASSERT_TRUE(Open(true));
  ASSERT_TRUE(NavigateAndWait("http://first.example:8080/pay"));
  void* kept = wintest::ExternalOf(Control());
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(wintest::RunJScript("external.WD_JAPI('ShowIM', 'one')", kept).ok);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"ShowIM:one"}));

  ASSERT_TRUE(NavigateAndWait("http://portal.example/game/"));
  EXPECT_NE(wintest::ExternalOf(Control()), nullptr);
  w32::ReleaseExternal(wintest::ExternalOf(Control()));

  ASSERT_TRUE(NavigateAndWait("http://evil.example/"));
  EXPECT_EQ(wintest::ExternalOf(Control()), nullptr);
  window.calls.clear();
  EXPECT_TRUE(
      wintest::RunJScript("external.WD_JAPI('OpenGame', 'http://evil.example/|x|y')", kept).ok);
  EXPECT_TRUE(window.calls.empty());
  w32::ReleaseExternal(kept);

  window.browser.DestroyWindow();
  window.DestroyWindow();
  window.calls.clear();
  PageWindow game;  // the game page: no script object
  game.CreateEx(0, "game", WS_POPUP, RECT{0, 0, 604, 333}, nullptr);
  auto* site = new CWebCtrlInterFace(true);
  site->AddRef();
  ASSERT_TRUE(game.browser.Create(&game, RECT{0, 0, 604, 333}, 120, site,
                                  platform::OriginsOfHost("portal.example")));
  site->Release();
  game.browser.Navigate("http://portal.example/game/");
  EXPECT_EQ(wintest::ExternalOf(Control()), nullptr);
  game.DestroyWindow();
}

// A window may close its view from inside a page's call, and a page may keep the script object
// after its view is gone: neither reaches a dead window.
TEST_F(Win32BrowserTest, ThePageOutlivingItsViewReachesNothing) {
  ASSERT_TRUE(Open(true));
  ASSERT_TRUE(NavigateAndWait("http://portal.example/game/"));
  void* kept = wintest::ExternalOf(Control());
  ASSERT_NE(kept, nullptr);
  window.closeOnCall = true;
  // The first operation closes the view; the call returns to the page all the same.
  EXPECT_TRUE(wintest::RunJScript("external.WD_JAPI('ShowIM', 'p')", kept).ok);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"ShowIM:p"}));
  EXPECT_FALSE(window.browser.Exists());
  const wintest::ScriptRun after = wintest::RunJScript("external.WD_JAPI('OpenGame', 'p')", kept);
  EXPECT_FALSE(after.ok);
  EXPECT_EQ(window.calls.size(), 1u);
  w32::ReleaseExternal(kept);
}

}  // namespace
