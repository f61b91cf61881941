// The demo portal's routes: the pages the program hosts (access, game, payment, activation and
// chat pages), the heartbeat, the customer-service endpoints, and the control endpoints tests use.
#pragma once

#include <httplib.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "Accounts.h"
#include "RequestLog.h"

namespace portal {

class Portal {
 public:
  Portal(std::string pagesDir, RequestLog& log);

  // Registers every route, the static pages and the request recording on the server.
  void Install(httplib::Server& server);

 private:
  // Answers the few GET addresses that the static pages cannot: the root with a query
  // (heartbeat, payment centre), the template pages and the forum. False: not one of them.
  void ServeControl(const httplib::Request& req, httplib::Response& res);
  bool ServeDynamicPage(const httplib::Request& req, httplib::Response& res);
  bool ServeFile(const std::string& relative, httplib::Response& res);
  bool ServeTemplate(const std::string& relative, const std::map<std::string, std::string>& values,
                     httplib::Response& res);

  void Login(const httplib::Request& req, httplib::Response& res);
  void Logout(const httplib::Request& req, httplib::Response& res);
  void Activate(const httplib::Request& req, httplib::Response& res);
  void PayOrder(const httplib::Request& req, httplib::Response& res);
  void ChatSend(const httplib::Request& req, httplib::Response& res);
  void ServiceLink(const httplib::Request& req, httplib::Response& res);
  void ServiceNotice(const httplib::Request& req, httplib::Response& res);

  std::string SessionToken(const httplib::Request& req) const;

  const std::string pagesDir_;
  RequestLog& log_;
  Accounts accounts_;

  std::mutex mutex_;
  std::string delayPrefix_;  // answers of paths starting with it wait delayMs_ first
  int delayMs_ = 0;
  std::string heartbeatAnswer_;      // what the heartbeat answers; "1" keeps the reporter going
  std::deque<std::string> notices_;  // customer-service notices waiting for the library
};

}  // namespace portal
