// The customer-service chat panel on the headless backend: the status line's parsing, its place
// and size in the game window, the title bar's close button, dragging inside the game window,
// the page's calls and events, the keys, and the desktop's close.
#include <gtest/gtest.h>

#include "tests/unit/GameServiceFixture.h"
#include "tests/unit/ScriptedPage.h"

namespace {

TEST(TopInfoTest, TheStatusLineFollowsTheAgentsNameAndState) {
  struct {
    const char* parameter;
    bool changed;
    const char* status;
    bool stopBlinking;
  } cases[] = {
      {"小美|在线|x", true, "我正在和[小美]聊天", false},
      {"小美|在线中|x|y", true, "我正在和[小美]聊天", false},
      {"undefined|在线|x", true, "我正在和[客服不在线]聊天", false},
      {"agent_undefined_1|在线|", true, "我正在和[客服不在线]聊天", false},
      {"Undefined|在线|", true, "我正在和[Undefined]聊天", false},
      {"小美|离开|x", true, "小美[离线]", true},
      {"小美|在线", true, "小美[离线]", true},  // one "|": the state counts as empty
      {"小美|", true, "小美[离线]", true},
      {"|在线|", true, "我正在和[]聊天", false},
      {"undefined||", true, "客服不在线[离线]", true},
      {"小美 在线", false, "连接客服中...", false},
      {"", false, "连接客服中...", false},
  };
  for (const auto& c : cases) {
    const TopInfo info = ParseTopInfo(c.parameter, "连接客服中...");
    EXPECT_EQ(info.changed, c.changed) << c.parameter;
    EXPECT_EQ(info.statusText, c.status) << c.parameter;
    EXPECT_EQ(info.stopBlinking, c.stopBlinking) << c.parameter;
  }
}

class ChatPanelTest : public GameServiceTest {
 protected:
  // The player pressed the VIP button and the chat page has loaded.
  void OpenChat() {
    Start();
    ShowIM(kParam);
    fake->Answer(true, true, "http://cs.test:8080/chat/?u=10086");
    PressVip();
    ASSERT_NE(Chat(), nullptr);
    chat = Chat()->GetSafeHwnd();
    ChatPageLoaded();
  }
  bool Call(const std::string& name, std::vector<std::string> args) {
    const bool ok = headless_test::PageCall(backend, chat, kChatBrowserId, name, args);
    backend.RunPending();
    return ok;
  }
  std::optional<bool> NewWindow(const std::string& url, bool userGesture) {
    platform::BrowserEvent e;
    e.kind = platform::BrowserEventKind::kNewWindow;
    e.url = url;
    e.userGesture = userGesture;
    return backend.PageEvent(chat, kChatBrowserId, e);
  }
  bool ChatClosed() {
    return backend.Window(chat) == nullptr && !Game()->chatWindow && !Game()->vipBlinking &&
           Game()->HeartbeatState()->running == 0;
  }
  RECT ChatRect() { return backend.Window(chat)->rect; }

  HWND chat = kNoWindow;
};

TEST_F(ChatPanelTest, ItSitsCentredInTheGameWindowWithThePageBelowItsTitleBar) {
  OpenChat();
  RECT game;
  Game()->GetWindowRect(&game);
  EXPECT_EQ(ChatRect(),
            (RECT{game.left + (1300 - 831) / 2, game.top + (820 - 673) / 2,
                  game.left + (1300 - 831) / 2 + 831, game.top + (820 - 673) / 2 + 673}));
  EXPECT_EQ(backend.Window(chat)->params.exStyle, WS_EX_TOOLWINDOW);
  EXPECT_EQ(backend.Window(chat)->params.owner, GameHwnd());
  EXPECT_EQ(Chat()->closeButton, (RECT{791, 2, 831, 22}));
  const auto* page = backend.Browser(chat, kChatBrowserId);
  EXPECT_EQ(page->params.rect, (RECT{0, 30, 831, 673}));
  EXPECT_TRUE(page->params.noScroll);
  EXPECT_TRUE(page->params.scriptObject);
  EXPECT_TRUE(page->params.revealWhenDrawn);
  EXPECT_EQ(Chat()->StatusText(), "连接客服中...");
  // The title bar is painted from its images; the page covers the rest.
  cairo_surface_t* s = backend.Window(chat)->surface;
  ASSERT_NE(s, nullptr);
  EXPECT_NE(headless_test::PixelAt(s, 400, 15) & 0xFFFFFF, 0u);
  EXPECT_NE(headless_test::PixelAt(s, 811, 12), headless_test::PixelAt(s, 700, 12));
}

TEST_F(ChatPanelTest, TheCloseButtonHoversPressesAndClosesOnRelease) {
  OpenChat();
  const POINT in{811, 12}, out{400, 12};
  backend.MouseMove(chat, in);
  EXPECT_EQ(Chat()->closeState, 1);
  backend.MouseMove(chat, out);
  EXPECT_EQ(Chat()->closeState, 0);
  backend.MouseMove(chat, in);
  backend.MouseDown(chat, in);
  EXPECT_EQ(Chat()->closeState, 2);
  backend.MouseUp(chat, in);
  backend.RunPending();
  EXPECT_TRUE(ChatClosed());
}

TEST_F(ChatPanelTest, AReleaseOverTheCloseButtonClosesWhereverThePressBegan) {
  OpenChat();
  backend.MouseDown(chat, {400, 12});
  backend.MouseUp(chat, {811, 12});
  backend.RunPending();
  EXPECT_TRUE(ChatClosed());
}

TEST_F(ChatPanelTest, ThePageAndTheDesktopCloseItAsTheCloseButtonDoes) {
  struct {
    const char* what;
    std::function<void()> close;
  } cases[] = {
      {"API_close", [this] { EXPECT_TRUE(Call("API_close", {})); }},
      {"window.close()",
       [this] {
         platform::BrowserEvent e;
         e.kind = platform::BrowserEventKind::kWindowClosing;
         backend.PageEvent(chat, kChatBrowserId, e);
       }},
      {"the desktop's close", [this] { backend.RequestClose(chat); }},
  };
  OpenChat();
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (Chat() == nullptr) {
      PressVip();  // a new chat for each case
      ASSERT_NE(Chat(), nullptr);
      chat = Chat()->GetSafeHwnd();
    }
    c.close();
    backend.RunPending();
    EXPECT_TRUE(ChatClosed());
  }
}

TEST_F(ChatPanelTest, TheStatusLineComesFromThePage) {
  OpenChat();
  ASSERT_TRUE(Game()->vipBlinking);
  Call("WD_JAPI", {"DialogBoxTopInfo", "客服小美|在线|1"});
  EXPECT_EQ(Chat()->StatusText(), "我正在和[客服小美]聊天");
  EXPECT_TRUE(Game()->vipBlinking);
  Call("WD_JAPI", {"DialogBoxTopInfo", "no bar"});
  EXPECT_EQ(Chat()->StatusText(), "我正在和[客服小美]聊天");
  // The agent went offline: the VIP button stops blinking.
  Call("WD_JAPI", {"DialogBoxTopInfo", "客服小美|离线|1"});
  EXPECT_EQ(Chat()->StatusText(), "客服小美[离线]");
  EXPECT_FALSE(Game()->vipBlinking);
  // A page of another origin reaches nothing.
  headless_test::PageCall(backend, chat, kChatBrowserId, "WD_JAPI", {"DialogBoxTopInfo", "x|在线|"},
                          "http://evil.example");
  backend.RunPending();
  EXPECT_EQ(Chat()->StatusText(), "客服小美[离线]");
}

TEST_F(ChatPanelTest, LinksThePageOpensGoToTheDefaultBrowser) {
  OpenChat();
  const auto navigations = backend.Browser(chat, kChatBrowserId)->navigations;
  NewWindow("https://help.example/faq", true);
  // A pop-up the page's script opens on its own, and addresses that are not web pages, open
  // nothing.
  NewWindow("https://ads.example/", false);
  NewWindow("file:///etc/passwd", true);
  EXPECT_EQ(backend.openedUrls, (std::vector<std::string>{"https://help.example/faq"}));
  EXPECT_EQ(backend.Browser(chat, kChatBrowserId)->navigations, navigations);
  EXPECT_NE(Chat(), nullptr);
}

TEST_F(ChatPanelTest, KeysEscapeStaysOutAndAltF4AsksToExit) {
  OpenChat();
  EXPECT_TRUE(backend.Key(chat, VK_ESCAPE));
  EXPECT_FALSE(backend.Key(chat, VK_RETURN));
  EXPECT_FALSE(backend.Key(chat, VK_BACK));
  backend.messageBoxAnswers = {IDCANCEL};
  EXPECT_TRUE(backend.Key(chat, VK_F4, /*sys=*/true));
  ASSERT_FALSE(backend.messageBoxes.empty());
  EXPECT_EQ(backend.messageBoxes.back().text, "确定要退出吗？");
  EXPECT_NE(Chat(), nullptr);
}

TEST_F(ChatPanelTest, TheTitleBarDragsThePanelInsideTheGameWindowOnly) {
  OpenChat();
  RECT game;
  Game()->GetWindowRect(&game);
  const RECT start = ChatRect();
  backend.cursor = {start.left + 300, start.top + 10};
  backend.MouseDown(chat, {300, 10});
  backend.cursor = {start.left + 250, start.top + 40};
  backend.MouseMove(chat, {250, 40});
  EXPECT_EQ(ChatRect().left, start.left - 50);
  EXPECT_EQ(ChatRect().top, start.top + 30);
  backend.cursor = {start.left + 5000, start.top + 5000};
  backend.MouseMove(chat, {300, 10});
  EXPECT_EQ(ChatRect(), (RECT{game.right - 831, game.bottom - 673, game.right, game.bottom}));
  backend.MouseUp(chat, {300, 10});
  backend.RunPending();
  EXPECT_NE(Chat(), nullptr);
  // The panel moves with the game window.
  Game()->MoveWindow(game.left - 100, game.top - 50, game.Width(), game.Height());
  EXPECT_EQ(ChatRect(), (RECT{game.right - 100 - 831, game.bottom - 50 - 673, game.right - 100,
                              game.bottom - 50}));
}

// Its place in the game window survives the game window's changes: centred it stays centred
// (the game window reappears briefly at its normal size as it comes back maximised), and a place
// the player dragged it to is kept, pulled in only while the game window is too small for it.
TEST_F(ChatPanelTest, ItKeepsItsPlaceThroughTheGameWindowsChanges) {
  OpenChat();
  const auto at = [&](int x, int y) { return RECT{x, y, x + 831, y + 673}; };
  Game()->MoveWindow(0, 0, 1920, 1080);
  EXPECT_EQ(ChatRect(), at(544, 203));
  Game()->MoveWindow(310, 111, 1300, 820);
  EXPECT_EQ(ChatRect(), at(310 + 234, 111 + 73));
  Game()->MoveWindow(0, 0, 1920, 1080);
  EXPECT_EQ(ChatRect(), at(544, 203));
  Game()->ShowWindow(SW_HIDE);
  Game()->ShowWindow(SW_SHOW);
  Game()->ShowWindow(SW_MINIMIZE);
  Game()->ShowWindow(SW_RESTORE);
  EXPECT_EQ(ChatRect(), at(544, 203));

  // Dragged 500 right and 100 down.
  backend.cursor = {544 + 300, 203 + 10};
  backend.MouseDown(chat, {300, 10});
  backend.cursor = {544 + 800, 203 + 110};
  backend.MouseMove(chat, {800, 110});
  backend.MouseUp(chat, {800, 110});
  EXPECT_EQ(ChatRect(), at(1044, 303));
  Game()->MoveWindow(0, 0, 1300, 820);
  EXPECT_EQ(ChatRect(), at(1300 - 831, 820 - 673));
  Game()->MoveWindow(0, 0, 1920, 1080);
  EXPECT_EQ(ChatRect(), at(1044, 303));
  Game()->MoveWindow(100, 50, 1920, 1080);
  EXPECT_EQ(ChatRect(), at(1144, 353));
}

TEST_F(ChatPanelTest, ItHidesAndShowsWithTheGameWindow) {
  OpenChat();
  ASSERT_TRUE(Chat()->IsWindowVisible());
  Game()->ShowWindow(SW_HIDE);
  EXPECT_FALSE(Chat()->IsWindowVisible());
  Game()->ShowWindow(SW_SHOW);
  EXPECT_TRUE(Chat()->IsWindowVisible());
}

// A chat page that cannot be loaded (refused, unreachable) or does not load within 15 s of the
// press: the panel shows "客服暂时无法连接" in its title bar and as its page, and the next press
// loads the chat page again. A page the server answers with an error is a document: it shows.
TEST_F(ChatPanelTest, APageThatCannotBeLoadedIsSaidSoAndTheNextPressTriesAgain) {
  Start();
  ShowIM(kParam);
  fake->Answer(true, true, "http://cs.test:8080/chat/?u=10086");
  PressVip();
  ASSERT_NE(Chat(), nullptr);
  chat = Chat()->GetSafeHwnd();
  const auto* page = backend.Browser(chat, kChatBrowserId);
  const auto event = [&](platform::BrowserEventKind kind, const std::string& url) {
    platform::BrowserEvent e;
    e.kind = kind;
    e.url = url;
    backend.PageEvent(chat, kChatBrowserId, e);
    backend.RunPending();
  };
  const std::string chatUrl = Chat()->PageUrl();
  // "客服暂时无法连接" in UTF-8, as the page's address carries it.
  const std::string line =
      "%E5%AE%A2%E6%9C%8D%E6%9A%82%E6%97%B6%E6%97%A0%E6%B3%95%E8%BF%9E%E6%8E%A5";
  const auto saysUnavailable = [&] {
    return Chat()->StatusText() == "客服暂时无法连接" &&
           page->navigations.back().starts_with("data:text/html") &&
           page->navigations.back().find(line) != std::string::npos;
  };

  // Another press while the page loads shows no empty panel.
  PressVip();
  EXPECT_FALSE(Chat()->IsWindowVisible());
  // Refused: the panel says so once its own line has been drawn.
  event(platform::BrowserEventKind::kLoadFailed, chatUrl);
  EXPECT_TRUE(saysUnavailable());
  EXPECT_FALSE(Chat()->IsWindowVisible());
  event(platform::BrowserEventKind::kDocumentComplete, page->navigations.back());
  EXPECT_TRUE(Chat()->IsWindowVisible());

  // The next press loads the chat page again, and it loads.
  PressVip();
  EXPECT_EQ(page->navigations.back(), chatUrl);
  EXPECT_EQ(Chat()->StatusText(), "连接客服中...");
  ChatPageLoaded();
  EXPECT_TRUE(Chat()->IsWindowVisible());
  EXPECT_FALSE(Chat()->Unavailable());
}

TEST_F(ChatPanelTest, APageThatDoesNotLoadInTimeIsSaidSoAndAnErrorAnswerShows) {
  Start();
  ShowIM(kParam);
  fake->Answer(true, true, "http://cs.test:8080/chat/?u=10086");
  PressVip();
  ASSERT_NE(Chat(), nullptr);
  chat = Chat()->GetSafeHwnd();
  const auto* page = backend.Browser(chat, kChatBrowserId);
  const int stops = page->stops;
  backend.Advance(14900);
  backend.RunPending();
  EXPECT_EQ(Chat()->StatusText(), "连接客服中...");
  EXPECT_EQ(page->navigations.size(), 1u);
  backend.Advance(100);
  backend.RunPending();
  EXPECT_EQ(Chat()->StatusText(), "客服暂时无法连接");
  EXPECT_GT(page->stops, stops);
  ASSERT_EQ(page->navigations.size(), 2u);
  EXPECT_TRUE(page->navigations.back().starts_with("data:text/html"));

  // The next press tries again; the server answers with an error page, a document: it shows.
  PressVip();
  ASSERT_EQ(page->navigations.size(), 3u);
  EXPECT_EQ(page->navigations.back(), Chat()->PageUrl());
  ChatPageLoaded();
  EXPECT_TRUE(Chat()->IsWindowVisible());
  // Loaded, the deadline is over.
  backend.Advance(20000);
  backend.RunPending();
  EXPECT_EQ(page->navigations.size(), 3u);
  EXPECT_EQ(Chat()->StatusText(), "连接客服中...");
}

TEST_F(ChatPanelTest, APanelWhosePageCannotBeMadeIsNotKept) {
  Start();
  ShowIM(kParam);
  backend.refuseBrowsers = true;
  PressVip();
  EXPECT_EQ(Chat(), nullptr);
  EXPECT_TRUE(Game()->vipBlinking);
  // The next press asks again, and this time the panel is made.
  backend.refuseBrowsers = false;
  PressVip();
  ASSERT_NE(Chat(), nullptr);
  EXPECT_EQ(fake->Names(),
            (std::vector<std::string>{"init", "ongetlok", "setacc", "setlnk", "setacc", "setlnk"}));
}

}  // namespace
