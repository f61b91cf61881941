/*
 * Passes the payment page's close to the game window and the desktop's close to the launcher.
 */
#include "ui/popups/CPayWnd.h"

#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"

CPayWnd::CPayWnd(std::string payAddress)
    : CWebPanel(kPayPanelSize, kPayBrowserId), address_(std::move(payAddress)) {}

void CPayWnd::OnClosedBox() {
  PostToGame(kMsgClosePayment);
}

void CPayWnd::OnDesktopClose() {
  // With no launcher, the close does nothing.
  if (CMainWnd* launcher = TheLauncher()) launcher->AskExit();
}
