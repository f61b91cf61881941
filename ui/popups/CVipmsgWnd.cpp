#include "ui/popups/CVipmsgWnd.h"

#include <algorithm>

#include "platform/Ascii.h"
#include "platform/Origin.h"
#include "platform/Platform.h"
#include "ui/game/CSlignGame.h"
#include "ui/game/GameService.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/skin/SkinPaint.h"

TopInfo ParseTopInfo(std::string_view parameter, std::string_view current) {
  TopInfo info;
  info.statusText = std::string(current);
  const size_t bar = parameter.find('|');
  if (parameter.empty() || bar == std::string_view::npos) return info;
  info.changed = true;
  const std::string_view name = parameter.substr(0, bar);
  info.statusText = name.find("undefined") != std::string_view::npos ? "客服不在线" : name;
  const std::string_view rest = parameter.substr(bar + 1);
  const size_t stateEnd = rest.find('|');
  const std::string_view state =
      stateEnd == std::string_view::npos ? std::string_view() : rest.substr(0, stateEnd);
  if (state.starts_with("在线")) {
    info.statusText = "我正在和[" + info.statusText + "]聊天";
  } else {
    info.stopBlinking = true;
    info.statusText += "[离线]";
  }
  return info;
}

namespace {

constexpr uint32_t kStatusColour = 0xFF000000;
constexpr DWORD kChatStyle = WS_POPUP;
constexpr UINT_PTR kLoadDeadlineTimer = 1;
// Posted to itself when the page's load failed: the panel acts once the engine's event is over.
constexpr UINT kMsgPageFailed = WM_USER + 1;

// The page the panel shows when the chat page cannot be loaded: one plain line, drawn by the
// engine like any page, so the panel comes on screen the same way.
std::string UnavailablePage() {
  const std::string html =
      std::string(
          "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body style=\"margin:0;"
          "height:100vh;display:flex;align-items:center;justify-content:center;"
          "background:#f4f4f4;color:#333;font:16px sans-serif\">") +
      kChatUnavailableText + "</body></html>";
  return "data:text/html;charset=utf-8," + platform::PercentEncode(html);
}

bool IsUnavailablePage(const std::string& url) {
  return url.starts_with("data:");
}

// The game window the launcher holds, which the close requests go to.
HWND LaunchersGameWindow() {
  const CMainWnd* launcher = TheLauncher();
  if (launcher == nullptr || !launcher->gameWindow) return kNoWindow;
  return launcher->gameWindow->GetSafeHwnd();
}

}  // namespace

CVipmsgWnd::CVipmsgWnd(CSlignGame* game, std::string pageUrl, int showOnLoad)
    : game_(game != nullptr ? game->GetSafeHwnd() : kNoWindow),
      pageUrl_(std::move(pageUrl)),
      showOnLoad_(showOnLoad),
      site_(new CWebCtrlInterFace(true)) {
  site_->SetScriptObject(new CJSDispatch(this));
  site_->AddRef();
}

CVipmsgWnd::~CVipmsgWnd() {
  if (GetSafeHwnd() != kNoWindow) DestroyWindowForDelete();
  browser_.DestroyWindow();
  if (site_ != nullptr) site_->Release();
}

bool CVipmsgWnd::Create() {
  if (CWnd::FromHandle(game_) == nullptr) return false;
  // Made as a tool window of the game window: it goes with the game window and sits over it.
  return CreateEx(WS_EX_TOOLWINDOW, "", kChatStyle, RECT{0, 0, 0, 0}, CWnd::FromHandle(game_));
}

void CVipmsgWnd::PostNcDestroy() {
  delete this;
}

int CVipmsgWnd::OnCreate() {
  LoadSkinImage(skin::kChatIcon, &iconImage_);
  LoadSkinImage(skin::kChatClose, &closeImage_);
  LoadSkinImage(skin::kChatTitleBar, &titleImage_);
  closeButton = {width - closeImage_.Width(), 2, width, 22};

  PlaceInGame();

  captionFont_ = CreateFamilyFont("宋体", 13, /*bold=*/true);

  std::vector<std::string> trusted;
  if (const CMainWnd* launcher = TheLauncher()) {
    const HostSettings& hosts = launcher->Hosts();
    for (const std::string* h : {&hosts.serviceHost, &hosts.portalHost}) {
      for (std::string& o : platform::OriginsOfHost(*h)) trusted.push_back(std::move(o));
    }
  }
  // The page fills the panel below its title bar: the panel comes on screen only once the page
  // has been drawn. Painted plainly, as the other panels are (a composited view may present one
  // black frame as it comes on screen).
  if (!browser_.Create(this, RECT{0, kChatTitleHeight, width, height}, kChatBrowserId, site_,
                       std::move(trusted), /*revealWhenDrawn=*/true,
                       /*accelerated=*/false)) {
    return -1;
  }
  browser_.ShowWindow(true);
  LoadPage();
  return 0;
}

void CVipmsgWnd::LoadPage() {
  page_ = Page::kLoading;
  browser_.Navigate(pageUrl_);
  if (showOnLoad_ != 0) SetTimer(kLoadDeadlineTimer, kChatLoadDeadlineMs);
}

void CVipmsgWnd::Open() {
  showOnLoad_ = 1;
  switch (page_) {
    case Page::kLoaded:
      ShowWindow(SW_SHOW);
      break;
    case Page::kLoading:
      SetTimer(kLoadDeadlineTimer, kChatLoadDeadlineMs);
      break;
    case Page::kFailed:
      // Another try: the panel keeps what it shows until the page has loaded or failed again.
      statusText_ = kChatConnectingText;
      Invalidate();
      LoadPage();
      break;
  }
}

void CVipmsgWnd::ShowUnavailable() {
  KillTimer(kLoadDeadlineTimer);
  if (page_ != Page::kLoading) return;
  page_ = Page::kFailed;
  browser_.Stop();
  statusText_ = kChatUnavailableText;
  Invalidate();
  browser_.Navigate(UnavailablePage());
}

POINT CVipmsgWnd::VisibleOffset(POINT offset) const {
  const CWnd* game = CWnd::FromHandle(game_);
  if (game == nullptr) return offset;
  RECT outer;
  game->GetWindowRect(&outer);
  // Inside the game window wherever there is room; a game window smaller than the panel keeps
  // the panel's top-left corner in it.
  offset.x = std::max(0, std::min(offset.x, outer.Width() - width));
  offset.y = std::max(0, std::min(offset.y, outer.Height() - height));
  return offset;
}

void CVipmsgWnd::PlaceInGame() {
  CWnd* game = CWnd::FromHandle(game_);
  if (game == nullptr) return;
  RECT outer;
  game->GetWindowRect(&outer);
  // The place is only pulled in here, never changed: a game window that is small for a moment
  // (coming back maximised it shows at its normal size first) leaves it where it was.
  const POINT at = VisibleOffset(
      dragged_ ? offset_ : POINT{(outer.Width() - width) / 2, (outer.Height() - height) / 2});
  MoveWindow(outer.left + at.x, outer.top + at.y, width, height, TRUE);
}

void CVipmsgWnd::FollowGameWindow() {
  PlaceInGame();
}

void CVipmsgWnd::OnPaint() {
  PaintBuffered(
      *this,
      [&](cairo_t* cr) {
        DrawSkinImagePart(cr, titleImage_, {0, 0, width, kChatTitleHeight},
                          {0, 0, titleImage_.Width(), 47});
        DrawSkinImagePart(cr, iconImage_, {10, 1, 22, 26}, {0, 0, 39, 47});
        DrawSpriteFrame(cr, SkinButton{closeButton, &closeImage_, closeState});
        DrawSkinTextAt(cr, statusText_, captionFont_, kStatusColour, 35, 10);
      },
      /*gridFittedText=*/false);
}

void CVipmsgWnd::OnMouseMove(POINT p) {
  if (dragging_) {
    const POINT now = platform::GetCursorPos();
    // The player's place, as far as it lies in the game window now.
    offset_ = VisibleOffset(
        {dragOffset_.x + now.x - dragPointer_.x, dragOffset_.y + now.y - dragPointer_.y});
    dragged_ = true;
    PlaceInGame();
    return;
  }
  if (closeButton.Contains(p)) {
    if (closeState == 0) {
      closeState = 1;
      Invalidate();
    }
  } else {
    closeState = 0;
    Invalidate();
  }
}

void CVipmsgWnd::OnLButtonDown(POINT p) {
  if (closeButton.Contains(p)) {
    if (closeState == 1) {
      closeState = 2;
      Invalidate();
    }
    return;
  }
  // The title bar drags the panel, inside the game window only, from where it is on screen.
  const CWnd* game = CWnd::FromHandle(game_);
  if (game == nullptr) return;
  dragging_ = true;
  dragPointer_ = platform::GetCursorPos();
  RECT outer, panel;
  game->GetWindowRect(&outer);
  GetWindowRect(&panel);
  dragOffset_ = {panel.left - outer.left, panel.top - outer.top};
  SetCapture();
}

void CVipmsgWnd::OnLButtonUp(POINT p) {
  if (dragging_) {
    dragging_ = false;
    ReleaseCapture();
  }
  if (!closeButton.Contains(p)) return;
  // A release over the close button closes, wherever the press began.
  closeState = 0;
  Invalidate();
  RequestClose();
}

void CVipmsgWnd::RequestClose() {
  platform::PostMessage(LaunchersGameWindow(), kMsgCloseChat, 0, 0);
}

void CVipmsgWnd::OnApiClose() {
  RequestClose();
}

void CVipmsgWnd::OnDialogBoxTopInfo(std::string parameter) {
  const TopInfo info = ParseTopInfo(parameter, statusText_);
  if (!info.changed) return;
  statusText_ = info.statusText;
  if (info.stopBlinking) {
    if (CSlignGame* game = currentGameWindow()) game->StopVipBlink();
  }
  Invalidate();
}

void CVipmsgWnd::OnDocumentComplete(const std::string& url) {
  if (IsUnavailablePage(url)) {
    if (page_ != Page::kFailed) return;  // another try has begun meanwhile
  } else {
    page_ = Page::kLoaded;
    KillTimer(kLoadDeadlineTimer);
  }
  if (showOnLoad_ != 0) ShowWindow(SW_SHOW);
}

void CVipmsgWnd::OnNavigateError(const std::string& url) {
  if (!IsUnavailablePage(url)) PostMessage(kMsgPageFailed);
}

void CVipmsgWnd::OnNewWindow3(const std::string&, bool*) {
  // Left to the browser host: a link the player clicked opens in the default browser (http and
  // https only) and the panel keeps its page; pop-ups a script opens on its own are dropped.
}

void CVipmsgWnd::OnWindowClosing() {
  RequestClose();
}

void CVipmsgWnd::OnDestroy() {
  iconImage_.Reset();
  closeImage_.Reset();
  titleImage_.Reset();
  if (site_ != nullptr) {
    CWebCtrlInterFace* site = site_;
    site_ = nullptr;
    site->Release();
  }
  browser_.Stop();
  browser_.DestroyWindow();
}

BOOL CVipmsgWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) {
    if (CMainWnd* launcher = TheLauncher()) launcher->AskExit();
    return TRUE;
  }
  // Everything else, Return and Backspace included, goes on to the page, which answers keys
  // itself; the engine has no Backspace-goes-back accelerator to keep out.
  return FALSE;
}

LRESULT CVipmsgWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_LBUTTONUP:
      OnLButtonUp({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        // The desktop's close does what the close button does: the game window ends the chat.
        RequestClose();
        return 0;
      }
      break;
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_TIMER:
      if (wParam == kLoadDeadlineTimer) ShowUnavailable();
      return 0;
    case kMsgPageFailed:
      ShowUnavailable();
      return 0;
    case platform::WM_BROWSEREVENT:
      if (browser_.OnBrowserEvent(wParam, lParam, this)) return 0;
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
