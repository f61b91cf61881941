#include "web/CWebBrowser.h"

#include "platform/Origin.h"
#include "platform/Platform.h"

bool CWebBrowser::Create(CWnd* parent, const RECT& rect, int controlId, CWebCtrlInterFace* site,
                         std::vector<std::string> trustedOrigins, bool revealWhenDrawn,
                         bool accelerated) {
  if (view_ || parent == nullptr || parent->GetSafeHwnd() == kNoWindow || site == nullptr) {
    return false;
  }
  DOCHOSTUIINFO info;
  site->GetHostInfo(&info);

  platform::BrowserParams params;
  params.controlId = controlId;
  params.rect = rect;
  params.noScroll = (info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO) != 0;
  params.scriptObject = site->ScriptObject() != nullptr;
  params.trustedOrigins = trustedOrigins;
  params.revealWhenDrawn = revealWhenDrawn;
  params.accelerated = accelerated;
  view_ = platform::CurrentBackend().CreateBrowser(parent->GetSafeHwnd(), params);
  if (!view_) return false;
  site_ = site;
  site_->AddRef();
  controlId_ = controlId;
  trusted_ = std::move(trustedOrigins);
  navigated_ = false;
  return true;
}

void CWebBrowser::Navigate(const std::string& url) {
  if (!view_) return;
  if (!navigated_) {
    // The address the window was opened on is trusted like the configured hosts.
    navigated_ = true;
    const std::string origin = platform::OriginOf(url);
    if (!origin.empty() && !platform::IsTrustedOrigin(origin, trusted_)) trusted_.push_back(origin);
  }
  view_->Navigate(url);
}

void CWebBrowser::Refresh() {
  if (view_) view_->Refresh();
}

void CWebBrowser::Stop() {
  if (view_) view_->Stop();
}

void CWebBrowser::MoveWindow(const RECT& rect) {
  if (view_) view_->SetRect(rect);
}

void CWebBrowser::ShowWindow(bool visible) {
  if (view_) view_->Show(visible);
}

void CWebBrowser::SetFocus() {
  if (view_) view_->Focus();
}

void CWebBrowser::TrimMemory() {
  if (view_) view_->TrimMemory();
}

std::string CWebBrowser::LocationURL() const {
  return view_ ? view_->Url() : std::string();
}

void CWebBrowser::DestroyWindow() {
  // The view goes first, so no event of it can reach the site or the window afterwards.
  view_.reset();
  if (site_ != nullptr) {
    CWebCtrlInterFace* site = site_;
    site_ = nullptr;
    site->Release();
  }
}

bool CWebBrowser::CallerTrusted(const std::string& origin) const {
  return platform::IsTrustedOrigin(origin, trusted_);
}

bool CWebBrowser::OnBrowserEvent(WPARAM wParam, LPARAM lParam, CWebEvents* events) {
  auto* e = reinterpret_cast<platform::BrowserEvent*>(lParam);
  if (!view_ || e == nullptr || static_cast<int>(wParam) != controlId_) return false;
  using K = platform::BrowserEventKind;
  switch (e->kind) {
    case K::kTitleChange:
      events->OnTitleChange(e->text);
      break;
    case K::kNewWindow:
      // Pop-ups a script opens on its own are dropped in every window, as a browser's pop-up
      // blocker drops them: the window only hears of the ones the player's click asked for.
      if (!e->userGesture) {
        e->cancel = true;
        break;
      }
      events->OnNewWindow3(e->url, &e->cancel);
      // A request the window leaves alone opens like a new browser window would: in the default
      // browser.
      if (!e->cancel) platform::OpenUrl(e->url);
      break;
    case K::kBeforeNavigate:
      events->OnBeforeNavigate2(e->url, &e->cancel);
      break;
    case K::kNavigateComplete:
      events->OnNavigateComplete2(e->url);
      break;
    case K::kDocumentComplete:
      events->OnDocumentComplete(e->url);
      break;
    case K::kLoadFailed:
      events->OnNavigateError(e->url);
      break;
    case K::kWindowClosing:
      events->OnWindowClosing();
      break;
    case K::kScriptCall: {
      // The engine offers the script object only to trusted documents; a call that claims
      // another origin is dropped here as well.
      CJSDispatch* script = site_ != nullptr ? site_->ScriptObject() : nullptr;
      if (script == nullptr || !CallerTrusted(e->origin)) break;
      if (e->op >= 0 && e->op < kJSOpCount) script->Deliver({static_cast<JSOp>(e->op), e->args});
      break;
    }
    case K::kProcessGone:
      break;
  }
  return true;
}
