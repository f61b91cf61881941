#include "ui/popups/CWebDlg.h"

#include <cstdio>

#include "platform/Ascii.h"
#include "platform/Origin.h"
#include "platform/Platform.h"
#include "ui/launcher/CMainWnd.h"

std::array<std::string, 3> SplitOpenGameParam(std::string_view parameter) {
  std::array<std::string, 3> fields{std::string(parameter), "", ""};
  if (parameter.empty() || parameter.find('|') == std::string_view::npos) return fields;
  std::string_view rest = parameter;
  for (int i = 0; i < 2; ++i) {
    const size_t bar = rest.find('|');
    if (bar == std::string_view::npos) {
      fields[static_cast<size_t>(i)].clear();
    } else {
      fields[static_cast<size_t>(i)] = std::string(rest.substr(0, bar));
      rest = rest.substr(bar + 1);
    }
  }
  fields[2] = std::string(rest);
  return fields;
}

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_SYSMENU;

}  // namespace

std::string AccessPageUrl(std::string_view portalHost, std::string_view uid,
                          std::string_view suid) {
  return "http://" + std::string(portalHost) +
         "/game/s/wdAccess/?name=mrvq&uid=" + platform::PercentEncode(uid) +
         "&suid=" + platform::PercentEncode(suid);
}

CWebDlg::CWebDlg(CMainWnd* launcher) : launcher_(launcher), site_(new CWebCtrlInterFace(false)) {
  site_->SetScriptObject(new CJSDispatch(this));
  site_->AddRef();
}

CWebDlg::~CWebDlg() {
  browser_.DestroyWindow();
  if (site_ != nullptr) site_->Release();
}

bool CWebDlg::Create() {
  RECT at = launcher_->browserArea;
  RECT frame;
  launcher_->GetWindowRect(&frame);
  at = {frame.left + at.left, frame.top + at.top, frame.left + at.right, frame.top + at.bottom};
  return CDialog::Create("", kDialogStyle, at, launcher_);
}

BOOL CWebDlg::OnInitDialog() {
  // The view starts as large as the launcher's page area reaches; from the first resize on it
  // fills the dialog.
  const RECT area = launcher_->browserArea;
  std::vector<std::string> trusted;
  const HostSettings& hosts = launcher_->Hosts();
  for (const std::string* h :
       {&hosts.portalHost, &hosts.gameHost, &hosts.payHost, &hosts.forumHost, &hosts.serviceHost}) {
    for (std::string& o : platform::OriginsOfHost(*h)) trusted.push_back(std::move(o));
  }
  // The access page is a form and a list, shown only between games and kept loaded (hidden)
  // through each one: painted plainly it looks the same, and its process holds a fraction of
  // the memory the compositor's textures and their caches take, memory that otherwise grows
  // with each game and each reload.
  if (!browser_.Create(this, RECT{0, 0, area.right - 4, area.bottom}, kAccessBrowserId, site_,
                       trusted, /*revealWhenDrawn=*/false, /*accelerated=*/false)) {
    return FALSE;  // the dialog's creation fails and its window goes; the launcher deletes it
  }
  RECT client;
  GetClientRect(&client);
  browser_.MoveWindow(client);
  browser_.Navigate(AccessPageUrl(hosts.portalHost, launcher_->accessUid, launcher_->accessSuid));
  return TRUE;
}

void CWebDlg::OnCancel() {
  if (site_ != nullptr) {
    site_->Release();
    site_ = nullptr;
  }
  browser_.Stop();
  browser_.DestroyWindow();
  DestroyWindow();  // the object deletes itself once the window is gone
}

LRESULT CWebDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsCloseRequest(message, wParam)) {
    // The desktop's close of the page (Alt+F4 while the page has the focus) is the launcher's:
    // the page alone never goes, it hides or ends with its launcher as "CloseType" says.
    launcher_->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
  }
  switch (message) {
    case WM_SIZE:
      if (browser_.Exists()) {
        RECT client;
        GetClientRect(&client);
        browser_.MoveWindow(client);
      }
      break;
    case platform::WM_BROWSEREVENT:
      if (browser_.OnBrowserEvent(wParam, lParam, this)) return 0;
      break;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CWebDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) {
    launcher_->AskExit();
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F5) return TRUE;
  // Everything else, Return and Backspace included, goes on to the page: the page, not the
  // dialog, answers keys. The engine has no Backspace-goes-back accelerator to avoid.
  return FALSE;
}

void CWebDlg::OnApiJihuo() {
  launcher_->accountBound = 0;
}

void CWebDlg::OnApiSuccess() {
  launcher_->accountBound = 1;
}

void CWebDlg::OnOpenGameWindowNew(std::string a, std::string, std::string c, int) {
  launcher_->gameUrl = std::move(a);
  launcher_->serverName = std::move(c);
  launcher_->SendMessage(kMsgOpenGame);
}

void CWebDlg::OnOpenGame(std::string parameter) {
  std::array<std::string, 3> fields = SplitOpenGameParam(parameter);
  launcher_->gameUrl = std::move(fields[0]);
  launcher_->serverName = std::move(fields[2]);
  launcher_->SendMessage(kMsgOpenGame);
}

void CWebDlg::OnAccountRegisterSuccess(std::string parameter) {
  if (launcher_->registered != 0 || (parameter != "1" && parameter != "2")) return;
  launcher_->registered = 1;
  CIniSettings::MarkAccountRegistered();
}

void CWebDlg::OnShowIM(std::string parameter) {
  launcher_->imParam = std::move(parameter);
  launcher_->PostMessage(kMsgServiceParam);
}

void CWebDlg::OnOpenPay(std::string parameter) {
  launcher_->payParam = std::move(parameter);
}

void CWebDlg::OnBeforeNavigate2(const std::string& url, bool*) {
  if (url.find("client=1") == std::string::npos) return;
  launcher_->gameUrl = url;
  launcher_->SendMessage(kMsgOpenGame);
}

void CWebDlg::OnNewWindow3(const std::string& url, bool* cancel) {
  *cancel = true;
  if (url.find("client=1") != std::string::npos) {
    launcher_->gameUrl = url;
    return;
  }
  platform::OpenUrl(url);  // http and https only
}

void CWebDlg::OnDocumentComplete(const std::string& url) {
  // As the game window does: the memory of the loading burst, and of the document a reload
  // replaced, goes back to the system.
  browser_.TrimMemory();
  // Only a page of the portal counts: the engine puts an empty document in place of an address
  // it refuses, and showing that would show the player an empty frame.
  if (launcher_->accessPending == 0 || !platform::IsWebAddress(url)) return;
  if (platform::CurrentBackend().GetEnv("MRVQ_TIMING")) {
    // For the start-up benchmark: when the player first sees the access page.
    std::fprintf(stderr, "mrvq: access page complete %.1f\n",
                 platform::MillisecondsSinceProcessStart());
  }
  launcher_->accessPending = 0;
  // Revealed with the launcher: a page that completes while the launcher is hidden waits for
  // the launcher's next showing.
  if (launcher_->IsWindowVisible()) ShowWindow(SW_SHOW);
}
