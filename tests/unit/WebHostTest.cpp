// The browser site and the page host on the headless backend's scripted pages.
#include <gtest/gtest.h>

#include "platform/Origin.h"
#include "tests/unit/AppTestSupport.h"
#include "tests/unit/ScriptedPage.h"
#include "web/CWebBrowser.h"

namespace {

class CountedDispatch : public CJSDispatch {
 public:
  CountedDispatch(IJSDispatch* owner, bool* deleted) : CJSDispatch(owner), deleted_(deleted) {}
  ~CountedDispatch() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

// A page window as the system's windows are: it owns a browser and a script object.
class PageWindow : public CWnd, public IJSDispatch, public CWebEvents {
 public:
  std::vector<std::string> seen;
  bool cancelNewWindows = true;
  void OnShowIM(std::string p) override { seen.push_back("ShowIM:" + p); }
  void OnApiSuccess() override { seen.push_back("ApiSuccess"); }
  void OnTitleChange(const std::string& t) override { seen.push_back("title:" + t); }
  void OnNewWindow3(const std::string& url, bool* cancel) override {
    seen.push_back("new:" + url);
    *cancel = cancelNewWindows;
  }
  void OnDocumentComplete(const std::string& url) override { seen.push_back("done:" + url); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == platform::WM_BROWSEREVENT && browser.OnBrowserEvent(wParam, lParam, this)) {
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  CWebBrowser browser;
};

class WebHostTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    window.CreateEx(0, "page", WS_POPUP, RECT{0, 0, 604, 333}, nullptr);
    auto* site = new CWebCtrlInterFace(false);
    site->SetScriptObject(new CJSDispatch(&window));
    site->AddRef();
    ASSERT_TRUE(window.browser.Create(&window, RECT{0, 0, 604, 333}, 119, site,
                                      platform::OriginsOfHost("portal.example")));
    site->Release();
  }
  void TearDown() override {
    window.DestroyWindow();
    AppTest::TearDown();
  }
  PageWindow window;
};

// The site decides the view's style and whether its pages get a script object; the script object
// lives as long as the site, which the view holds until it goes away.
TEST_F(WebHostTest, SiteStylesTheViewAndOutlivesItsWindowReference) {
  bool deleted = false;
  PageWindow page;
  page.CreateEx(0, "scripted", WS_POPUP, RECT{0, 0, 238, 270}, nullptr);
  auto* site = new CWebCtrlInterFace(true);
  site->SetScriptObject(new CountedDispatch(&page, &deleted));
  site->AddRef();  // the window's reference
  ASSERT_TRUE(page.browser.Create(&page, RECT{0, 0, 238, 270}, 132, site, {}));
  const platform::headless::BrowserRecord* rec = backend.Browser(page.GetSafeHwnd(), 132);
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(rec->params.noScroll);
  EXPECT_TRUE(rec->params.scriptObject);
  EXPECT_EQ(site->RefCount(), 2);
  EXPECT_EQ(site->Release(), 1);  // the window lets go; the view still holds the site
  EXPECT_FALSE(deleted);
  page.browser.Navigate("http://pay.example/");
  EXPECT_TRUE(headless_test::PageCall(backend, page.GetSafeHwnd(), 132, "API_success", {}));
  EXPECT_EQ(page.seen, std::vector<std::string>{"ApiSuccess"});
  page.browser.DestroyWindow();
  EXPECT_TRUE(deleted);

  // The game page's site: scroll bars allowed by the style, no script object for any document.
  auto* game = new CWebCtrlInterFace(false);
  game->AddRef();
  ASSERT_TRUE(page.browser.Create(&page, RECT{0, 0, 238, 270}, 120, game, {}));
  game->Release();
  rec = backend.Browser(page.GetSafeHwnd(), 120);
  ASSERT_NE(rec, nullptr);
  EXPECT_FALSE(rec->params.noScroll);
  EXPECT_FALSE(rec->params.scriptObject);
  page.browser.Navigate("http://game.example/");
  EXPECT_FALSE(headless_test::PageCall(backend, page.GetSafeHwnd(), 120, "API_success", {}));
  page.DestroyWindow();
}

TEST_F(WebHostTest, TrustedPagesReachTheOwnerOthersDoNot) {
  const platform::headless::BrowserRecord* rec = backend.Browser(window.GetSafeHwnd(), 119);
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(rec->params.scriptObject);
  EXPECT_FALSE(rec->params.noScroll);

  window.browser.Navigate("http://opened.example:8080/start");
  EXPECT_EQ(rec->navigations, std::vector<std::string>{"http://opened.example:8080/start"});
  const HWND h = window.GetSafeHwnd();
  auto call = [&](const char* name, std::vector<std::string> args, std::string origin = "") {
    return headless_test::PageCall(backend, h, 119, name, args, origin);
  };
  EXPECT_TRUE(call("wd_JAPI", {"ShowIM", "a"}));                              // opened-on
  EXPECT_TRUE(call("API_SUCCESS", {}, "https://portal.example"));             // configured
  EXPECT_FALSE(call("WD_JAPI", {"ShowIM", "ad"}, "http://ads.example"));      // foreign
  EXPECT_FALSE(call("WD_JAPIx", {"ShowIM", "x"}, "https://portal.example"));  // no such name
  window.browser.Navigate("http://second.example/");  // only the first address counts
  EXPECT_FALSE(call("WD_JAPI", {"ShowIM", "second"}, "http://second.example"));
  // The version queries are answered in the page; nothing reaches the window.
  std::optional<std::string> answer;
  EXPECT_TRUE(headless_test::PageCall(backend, h, 119, "WD_JAPI", {"getClientVersion"},
                                      "http://opened.example:8080", &answer));
  EXPECT_EQ(answer, "1001");
  // A page process that forwards a call from a document it should not have served (a broken or
  // hostile one) is not believed either.
  platform::BrowserEvent forged;
  forged.kind = platform::BrowserEventKind::kScriptCall;
  forged.op = static_cast<int>(JSOp::kShowIM);
  forged.args = {"forged"};
  forged.origin = "http://ads.example";
  backend.PageEvent(h, 119, forged);
  forged.origin = "";  // an opaque origin: a sandboxed frame
  backend.PageEvent(h, 119, forged);
  forged.origin = "http://opened.example:8080";
  forged.op = kJSOpCount;  // no such operation
  backend.PageEvent(h, 119, forged);
  EXPECT_EQ(window.seen, (std::vector<std::string>{"ShowIM:a", "ApiSuccess"}));
}

TEST_F(WebHostTest, EventsReachTheWindowAndStopWithTheView) {
  const HWND h = window.GetSafeHwnd();
  platform::BrowserEvent e;
  e.kind = platform::BrowserEventKind::kNewWindow;
  e.url = "http://pop.example/";
  e.userGesture = true;
  EXPECT_EQ(backend.PageEvent(h, 119, e), true);
  e.kind = platform::BrowserEventKind::kTitleChange;
  e.text = "标题";
  backend.PageEvent(h, 119, e);
  e.kind = platform::BrowserEventKind::kDocumentComplete;
  e.url = "http://portal.example/";
  backend.PageEvent(h, 119, e);
  EXPECT_EQ(window.seen, (std::vector<std::string>{"new:http://pop.example/", "title:标题",
                                                   "done:http://portal.example/"}));
  // A request the window leaves alone opens in the default browser when the player clicked for
  // it; a script's own pop-up is dropped before the window hears of it.
  window.cancelNewWindows = false;
  e.kind = platform::BrowserEventKind::kNewWindow;
  e.url = "http://clicked.example/";
  e.userGesture = true;
  EXPECT_EQ(backend.PageEvent(h, 119, e), false);
  e.url = "http://scripted.example/";
  e.userGesture = false;
  EXPECT_EQ(backend.PageEvent(h, 119, e), true);
  EXPECT_EQ(backend.openedUrls, std::vector<std::string>{"http://clicked.example/"});
  EXPECT_EQ(window.seen.back(), "new:http://clicked.example/");

  // Another view's events are not this browser's.
  EXPECT_EQ(backend.PageEvent(h, 120, e), std::nullopt);

  window.browser.DestroyWindow();
  EXPECT_EQ(backend.Browser(h, 119), nullptr);
  EXPECT_FALSE(headless_test::PageCall(backend, h, 119, "WD_JAPI", {"ShowIM", "late"}));
}

TEST(OriginTest, NormalisesHttpOrigins) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://Example.COM/a?b", "http://example.com"},
      {"https://example.com:443/", "https://example.com"},
      {"http://example.com:80", "http://example.com"},
      {"http://127.0.0.1:18650/x", "http://127.0.0.1:18650"},
      {"HTTP://user:pw@host.example:8080/", "http://host.example:8080"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"about:blank", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"http://", ""},
      {"http://host:8x/", ""},
      {"https://a:b:443/", ""},  // a colon inside the host
      {"http://ex ample.com/", ""},
      {"http://exa\x01mple.com/", ""},
  };
  for (auto [url, origin] : cases) EXPECT_EQ(platform::OriginOf(url), origin) << url;
  EXPECT_EQ(platform::OriginsOfHost("a.example:8443"),
            (std::vector<std::string>{"http://a.example:8443", "https://a.example:8443"}));
}

}  // namespace
