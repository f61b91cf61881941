// The demo portal's routes: the pages the program hosts (access, game, payment, activation and
// chat pages), the heartbeat, the customer-service endpoints, and the control endpoints tests use.
#pragma once

#include <httplib.h>

#include <condition_variable>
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
  // Ends the customer-service notice requests that wait for a notice, so the server can stop.
  void Stop();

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
  void ServiceInit(const httplib::Request& req, httplib::Response& res);
  void ServiceAccount(const httplib::Request& req, httplib::Response& res);
  void ServiceLink(const httplib::Request& req, httplib::Response& res);
  void ServiceNotice(const httplib::Request& req, httplib::Response& res);
  void ServicePending(const httplib::Request& req, httplib::Response& res);
  void ServiceShown(const httplib::Request& req, httplib::Response& res);
  // The chat page address for a player on this portal, with the agent the tests set.
  std::string ChatAddress(const httplib::Request& req, const std::string& site,
                          const std::string& group, const std::string& uid, const std::string& name,
                          const std::string& notice);

  std::string SessionToken(const httplib::Request& req) const;

  const std::string pagesDir_;
  RequestLog& log_;
  Accounts accounts_;

  std::mutex mutex_;
  std::string heartbeatAnswer_;  // what the heartbeat answers; "1" keeps the reporter going
  // A player the customer-service library registered ("init"), by site and player id.
  struct ServicePlayer {
    std::string group, account, game, server;
  };
  // A notice for one player id, or for every player when `uid` is empty. It stays queued until a
  // chat page reports it shown; the library's notice requests only announce it.
  struct Notice {
    uint64_t id;
    std::string uid, text;
  };
  std::map<std::pair<std::string, std::string>, ServicePlayer> servicePlayers_;
  std::deque<Notice> notices_;
  uint64_t nextNotice_ = 1;
  std::condition_variable noticeQueued_;  // with mutex_: a notice came, or the portal stops
  bool stopping_ = false;
  std::string agentName_ = "小雅";  // the chat page's agent, and whether it is online
  bool agentOnline_ = true;
  std::string delayPrefix_;  // answers of paths starting with it wait delayMs_ first
  int delayMs_ = 0;
  std::string failPrefix_;  // answers of paths starting with it fail as failAnswer_ says
  std::string failAnswer_;
};

}  // namespace portal
