// The access dialog: the portal's login and server choice, glued over the launcher's browser
// area. Through its page the portal opens the game and hands over the payment address, the
// account state and the customer-service parameter.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/Wnd.h"
#include "web/CJSDispatch.h"
#include "web/CWebBrowser.h"

class CMainWnd;

inline constexpr int kAccessBrowserId = 119;

// "url|text|server" -> {url, text, server}: fields 1 and 2 end at the next "|", field 3 is the
// rest, bars included; a parameter without "|" is field 1 alone.
std::array<std::string, 3> SplitOpenGameParam(std::string_view parameter);

// The access page's address on the portal host, with the identifiers as query values.
std::string AccessPageUrl(std::string_view portalHost, std::string_view uid, std::string_view suid);

class CWebDlg : public CDialog, public IJSDispatch, public CWebEvents {
 public:
  explicit CWebDlg(CMainWnd* launcher);
  ~CWebDlg() override;

  // Creates the dialog hidden, with its page loading. False when its page could not be made:
  // the window is gone and the caller deletes the object. Once created, the dialog deletes
  // itself when its window goes.
  bool Create();
  // Reloads the page.
  void Refresh() { browser_.Refresh(); }
  // Stops and releases the page and destroys the dialog, which then deletes itself.
  void OnCancel() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The page's calls.
  void OnApiJihuo() override;
  void OnApiSuccess() override;
  void OnOpenGameWindowNew(std::string a, std::string b, std::string c, int flag) override;
  void OnOpenGame(std::string parameter) override;
  void OnAccountRegisterSuccess(std::string parameter) override;
  void OnShowIM(std::string parameter) override;
  void OnOpenPay(std::string parameter) override;

  // The page's events.
  void OnBeforeNavigate2(const std::string& url, bool* cancel) override;
  void OnNewWindow3(const std::string& url, bool* cancel) override;
  void OnDocumentComplete(const std::string& url) override;

  const CWebBrowser& Browser() const { return browser_; }

 protected:
  BOOL OnInitDialog() override;
  void PostNcDestroy() override { delete this; }

 private:
  CMainWnd* launcher_;
  CWebCtrlInterFace* site_;
  CWebBrowser browser_;
};
