// The game window's payment and activation panels and its cache clearing: what the pay button,
// the trial banner and the clear-cache button open or start, and how the panels follow the
// window.
#include "platform/Platform.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/launcher/CacheClearing.h"
#include "ui/popups/CJihuoWnd.h"
#include "ui/popups/CPayWnd.h"

namespace {

// Makes a panel over `game`, held by `ref`; nothing when its window cannot be made.
template <class Panel>
void OpenPanel(CSlignGame* game, WndRef<Panel>* ref, Panel* panel) {
  if (!panel->Create(game)) {
    delete panel;  // its window could not be made, so the object is still ours
    return;
  }
  *ref = panel;
  // Hidden until its page has loaded; it shows itself then.
  panel->ShowWindow(SW_HIDE);
}

}  // namespace

void CSlignGame::OpenActivationWindow() {
  if (activationWindow) return;
  const CMainWnd* launcher = TheLauncher();
  if (launcher == nullptr) return;
  OpenPanel(this, &activationWindow,
            new CJihuoWnd(ActivationPageUrl(launcher->Hosts().portalHost)));
}

void CSlignGame::OpenPayment() {
  if (payWindow) return;
  const CMainWnd* launcher = TheLauncher();
  if (launcher == nullptr) return;
  if (launcher->payParam.empty()) {
    // No payment address handed over: the payment centre in the system browser.
    platform::OpenUrl("http://" + launcher->Hosts().payHost + "/?g=mrvq");
    return;
  }
  OpenPayWindow();
}

void CSlignGame::OpenPayWindow() {
  const CMainWnd* launcher = TheLauncher();
  if (launcher == nullptr || payWindow) return;
  // The address comes from a page: only a web address is opened, never a script, a local file
  // or anything else.
  if (!platform::IsPanelAddress(launcher->payParam)) return;
  OpenPanel(this, &payWindow, new CPayWnd(launcher->payParam));
}

void CSlignGame::StartCacheClearing() {
  if (!BeginCacheClearing()) return;
  StartGameClearCacheWorker(worker_);
}

void CSlignGame::PlacePanels() {
  if (CPayWnd* pay = payWindow.get()) pay->FollowGame();
  if (CJihuoWnd* activation = activationWindow.get()) activation->FollowGame();
}

void CSlignGame::PanelsFollowVisibility(bool visible) {
  if (CPayWnd* pay = payWindow.get()) pay->FollowGameVisibility(visible);
  if (CJihuoWnd* activation = activationWindow.get()) activation->FollowGameVisibility(visible);
}
