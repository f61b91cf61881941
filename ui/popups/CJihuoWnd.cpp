#include "ui/popups/CJihuoWnd.h"

#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"

std::string ActivationPageUrl(std::string_view portalHost) {
  return "http://" + std::string(portalHost) + "/game/s/jihuo/?game=pdsn";
}

CJihuoWnd::CJihuoWnd(std::string address)
    : CWebPanel(kActivationPanelSize, kActivationBrowserId), address_(std::move(address)) {}

void CJihuoWnd::MarkBound() {
  // The trial banner sees it at the end of its cycle and goes; the panel stays until the page
  // closes it.
  if (CMainWnd* launcher = TheLauncher()) launcher->accountBound = 1;
}

void CJihuoWnd::OnApiSuccess() {
  MarkBound();
}

void CJihuoWnd::OnAccountBindSuccess(std::string) {
  MarkBound();
}

void CJihuoWnd::OnCloseBindPage(std::string) {
  PostToGame(kMsgCloseActivation);
}

void CJihuoWnd::OnCloseRequest() {
  PostToGame(kMsgCloseActivation);
}

void CJihuoWnd::OnApiClose() {
  PostToGame(kMsgCloseActivation);
}

void CJihuoWnd::OnNewWindow3(const std::string&, bool* cancel) {
  *cancel = true;  // dropped: the activation page opens nothing else
}

void CJihuoWnd::OnDesktopClose() {
  PostToGame(kMsgCloseActivation);
}
