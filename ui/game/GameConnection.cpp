// The game window's customer-service connection: the parameter the access page hands over, the
// library's calls with its fields, the VIP button's blinking, the chat panel's life and the
// heartbeat.
#include "net/Heartbeat.h"
#include "platform/Platform.h"
#include "ui/game/CSlignGame.h"
#include "ui/launcher/CMainWnd.h"
#include "ui/popups/CVipmsgWnd.h"

namespace {

// Message boxes without a caption of their own carry the program's name.
constexpr const char* kDefaultCaption = "FerrinAurvane";

}  // namespace

void CSlignGame::SetServiceParam(std::string parameter) {
  SetServiceInfo(parameter);
}

void CSlignGame::SetServiceInfo(std::string_view parameter) {
  std::optional<ServiceFields> fields = SplitServiceParam(parameter);
  if (!fields) return;
  serviceFields = std::move(*fields);
  serviceReceived = true;
  if (BindServiceLibrary()) {
    RegisterServiceCallback();
    PlaceVipButton();
    InvalidateRect({0, 0, width, kCaptionHeight});
  }
  vipBlinking = false;
  service_->vipBlinking = 0;
  // A reporter for each parameter's values (a few at most); they all stop once the chat has
  // been closed.
  if (const CMainWnd* launcher = TheLauncher()) {
    StartServiceHeartbeat(launcher->Hosts().portalHost, serviceFields[1], serviceFields[2],
                          serviceFields[3], heartbeat_);
  }
}

ServiceAccount CSlignGame::ServiceAccountInfo() const {
  const CMainWnd* launcher = TheLauncher();
  return {launcher != nullptr ? launcher->Hosts().serviceSite : std::string(), serviceFields[0],
          serviceFields[1]};
}

bool CSlignGame::BindServiceLibrary() {
  CServiceLibrary& library = CServiceLibrary::Instance();
  if (!library.Load(ServiceLibraryPath())) return false;
  const CMainWnd* launcher = TheLauncher();
  const std::string host = launcher != nullptr ? launcher->Hosts().serviceHost : std::string();
  return library.Init(host, ServiceAccountInfo().site, serviceFields).value_or(false);
}

void CSlignGame::RegisterServiceCallback() {
  if (!CServiceLibrary::Instance().RegisterCallback(ServiceCallback)) ShowServiceExportMissing();
}

bool CSlignGame::ServiceSetAccount() {
  const ServiceAccount account = ServiceAccountInfo();
  const std::optional<bool> goOn =
      CServiceLibrary::Instance().SetAccount(account.site, account.account);
  if (!goOn) {
    ShowServiceExportMissing();
    return false;
  }
  return *goOn;
}

bool CSlignGame::ServiceSetLink(int showFlag) {
  return RequestServiceLink(ServiceAccountInfo(), GetSafeHwnd(), showFlag, service_.get());
}

void CSlignGame::StoreServiceReply(std::string text) {
  serviceReply = std::move(text);
}

void CSlignGame::ShowServiceExportMissing() {
  platform::MessageBox(GetSafeHwnd(), kServiceExportMissingText, kDefaultCaption, MB_OK);
}

void CSlignGame::OpenChat() {
  if (CVipmsgWnd* chat = chatWindow.get()) {
    chat->Open();
    return;
  }
  if (ServiceSetAccount()) ServiceSetLink(1);
}

void CSlignGame::OnChatLinked(int showFlag, LPARAM parcel) {
  StoreServiceReply(TakeServiceParcel(parcel));
  if (CVipmsgWnd* chat = chatWindow.get()) {
    chat->ShowWindow(SW_SHOW);
  } else {
    auto* panel = new CVipmsgWnd(this, serviceReply, showFlag);
    if (panel->Create()) {
      chatWindow = panel;
      // It shows itself once its page has loaded, when the player asked for it.
      panel->ShowWindow(SW_HIDE);
    } else {
      delete panel;
    }
  }
  OnServiceNotice(0);
}

void CSlignGame::OnServiceNotice(LPARAM parcel) {
  if (parcel != 0) StoreServiceReply(TakeServiceParcel(parcel));
  vipBlinking = true;
  service_->vipBlinking = 1;
  // The blinker starts once the window is on show (the boss key may hide it meanwhile); until
  // then the window looks again without holding up its thread.
  OnVipBlinkTimer();
}

void CSlignGame::OnVipBlinkTimer() {
  KillTimer(kVipBlinkTimer);
  if (!vipBlinking) return;
  if (!IsWindowVisible()) {
    SetTimer(kVipBlinkTimer, kVisibilityCheckMs);
    return;
  }
  if (service_->serviceLinked == 0) {
    // A notice came before the player asked: the chat is made ready, hidden. Asked here, on this
    // thread, so that a second notice finds the link asked for already.
    ServiceSetAccount();
    ServiceSetLink(0);
  }
  StartVipBlink(service_);
}

void CSlignGame::OnVipBlinkFrame(bool shown) {
  if (!vipBlinking) return;
  vipBlinkShown_ = shown;
  InvalidateRect(vipButton);
}

void CSlignGame::OnVipBlinkEnd() {
  vipBlinkShown_ = false;
  InvalidateRect({0, 0, width, kCaptionHeight});
}

void CSlignGame::StopVipBlink() {
  vipBlinking = false;
  service_->vipBlinking = 0;
  vipBlinkShown_ = false;
  InvalidateRect({0, 0, width, kCaptionHeight});
}

void CSlignGame::OnCloseChat() {
  CloseChatWindow();
  chatHiddenWithGame_ = false;
  StopVipBlink();
  // The heartbeat ends with the chat, for good.
  heartbeat_->running = 0;
  service_->serviceLinked = 0;
}

void CSlignGame::CloseChatWindow() {
  // Let go first, then end it; the panel deletes itself once its window is gone.
  CVipmsgWnd* chat = chatWindow.get();
  chatWindow.reset();
  if (chat != nullptr) chat->SendMessage(WM_CLOSE);
}

void CSlignGame::CloseService() {
  if (!service_) return;
  service_->blinkGate = false;
  service_->vipBlinking = 0;
  heartbeat_->running = 0;
  KillTimer(kVipBlinkTimer);
  CloseChatWindow();
  // Notices that come from now on find no window; those on their way are dropped with it. The
  // library need not wait for notices meanwhile: they wait at the service for the next chat.
  if (ReleaseServiceTarget(GetSafeHwnd())) CServiceLibrary::Instance().RegisterCallback(nullptr);
  DropServiceParcels(GetSafeHwnd());
}

void CSlignGame::FollowChat() {
  if (CVipmsgWnd* chat = chatWindow.get()) chat->FollowGameWindow();
}

void CSlignGame::ShowChatWithGame(bool shown) {
  CVipmsgWnd* chat = chatWindow.get();
  if (chat == nullptr) return;
  if (!shown) {
    if (chat->IsWindowVisible()) {
      chat->ShowWindow(SW_HIDE);
      chatHiddenWithGame_ = true;
    }
  } else if (chatHiddenWithGame_) {
    chatHiddenWithGame_ = false;
    chat->ShowWindow(SW_SHOW);
  }
}
