// The game page: the browser view below the caption, loading and reloading the game address,
// the in-page loader address, the memory trim after each document and the view's shutdown.
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"

bool CSlignGame::CreatePage() {
  // No script object, no scroll bars; the page is trusted with nothing.
  if (!browser_.Create(this, pageArea, kGameBrowserId, site_, {})) return false;
  if (const CMainWnd* launcher = TheLauncher()) NavigateGame(launcher->gameUrl);
  browser_.ShowWindow(true);
  // From the start the page sits below the caption, as every later size change puts it; left
  // over the whole window it would hide the caption's buttons until the first resize.
  RECT client;
  GetClientRect(&client);
  pageArea = {client.left + 2, client.top + 40, client.right - 2, client.top + 40 + height - 42};
  browser_.MoveWindow(pageArea);
  return true;
}

void CSlignGame::NavigateGame(const std::string& address) {
  browser_.Navigate(address);
}

void CSlignGame::OnTitleChange(const std::string&) {}

void CSlignGame::OnNewWindow3(const std::string&, bool*) {
  // Left to the engine, which opens no windows of its own.
}

void CSlignGame::OnBeforeNavigate2(const std::string& url, bool* cancel) {
  const LoadGameRewrite rewrite = RewriteLoadGame(url);
  switch (rewrite.kind) {
    case LoadGameRewrite::kNone:
      return;
    case LoadGameRewrite::kCancel:
      // Nowhere to go: the loader address itself cannot load, and asking again would loop.
      *cancel = true;
      return;
    case LoadGameRewrite::kNavigate:
      // The loader address cannot load; its target replaces it once the engine's callback has
      // returned.
      *cancel = true;
      loaderTarget_ = rewrite.target;
      PostMessage(kMsgNavigateLoader);
      return;
  }
}

void CSlignGame::OnDocumentComplete(const std::string&) {
  // The page-loading burst's memory goes back to the system.
  browser_.TrimMemory();
}

void CSlignGame::ShutdownPage() {
  if (site_ != nullptr) {
    CWebCtrlInterFace* site = site_;
    site_ = nullptr;
    site->Release();
  }
  if (browser_.Exists()) {
    browser_.Stop();
    browser_.DestroyWindow();
  }
}
