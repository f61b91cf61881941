/*
 * Serves the demo portal through httplib. A routed request first meets the pre-routing handler,
 * which answers control paths itself and otherwise opens a log record, applies the delay or
 * failure a test has set, and tries the dynamic pages. What is left goes on to the mounted files
 * and the registered handlers, and the logger then completes the record with the status. Test
 * settings, notices and registered chat players share mutex_, while log_ locks itself. Notice
 * requests block on noticeQueued_ until a notice, a timeout or Stop, so Stop has to come before
 * waiting for the server's threads.
 */
#include "Portal.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <thread>
#include <utility>

#include "Text.h"

namespace portal {

namespace {

using httplib::Request;
using httplib::Response;
using HandlerResponse = httplib::Server::HandlerResponse;

// The record of the request a worker thread is serving: opened by the pre-routing handler,
// completed by the logger, both of which run on that thread for the same request.
thread_local uint64_t t_currentRecord = 0;

// Paths with this prefix skip recording, delay and failure, so a test can still change or reset
// the settings while every page is made to fail.
bool IsControlPath(const std::string& path) {
  return path.rfind("/__", 0) == 0;
}

// Builds a JSON object as text. text_ holds the still open object and Str() adds the closing brace
// to a copy, so members can be added after it. Add returns the same object for chaining; on a
// temporary that reference is good only until the end of the full expression.
class JsonObject {
 public:
  JsonObject& Add(const char* key, const std::string& value) { return Raw(key, JsonString(value)); }
  // Without this overload a string literal would pick the bool one, because pointer to bool is a
  // built-in conversion and beats the one to std::string.
  JsonObject& Add(const char* key, const char* value) { return Raw(key, JsonString(value)); }
  // A plain int is ambiguous between this overload and bool, so callers cast it, as AccountJson
  // does for vip.
  JsonObject& Add(const char* key, long long value) { return Raw(key, std::to_string(value)); }
  JsonObject& Add(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
  std::string Str() const { return text_ + "}"; }

 private:
  JsonObject& Raw(const char* key, const std::string& json) {
    // A length of 1 means only the opening brace is there, so the first member gets no comma.
    if (text_.size() > 1) text_ += ',';
    text_ += JsonString(key) + ':' + json;
    return *this;
  }
  std::string text_ = "{";
};

void ReplyJson(Response& res, const JsonObject& object) {
  res.set_content(object.Str(), "application/json; charset=utf-8");
}

// Refusals leave the HTTP status alone; the page has to look at "ok" and show "message".
void ReplyError(Response& res, const std::string& message) {
  ReplyJson(res, JsonObject().Add("ok", false).Add("message", message));
}

void ReplyText(Response& res, const std::string& text) {
  res.set_content(text, "text/plain; charset=utf-8");
}

JsonObject AccountJson(const Account& a) {
  JsonObject o;
  o.Add("ok", true)
      .Add("account", a.account)
      .Add("nickname", a.nickname)
      .Add("uid", a.uid)
      .Add("trial", a.trial)
      .Add("vip", static_cast<long long>(a.vip));
  return o;
}

// Used for pages sent by ServeFile and ServeTemplate; mounted files get their type from httplib.
// The comparison is case-sensitive, so ".PNG" falls through to the binary type.
std::string ContentType(const std::string& path) {
  const std::string ext = std::filesystem::path(path).extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  return "application/octet-stream";
}

// A file path below the pages folder: no parent steps, no absolute paths.
bool IsSafeRelative(const std::string& path) {
  return path.find("..") == std::string::npos && path.find('\\') == std::string::npos &&
         path.find('\0') == std::string::npos;
}

// The customer-service agent's canned answers to the chat page.
std::string AgentReply(const std::string& text) {
  if (text.find("充值") != std::string::npos || text.find("元宝") != std::string::npos) {
    return "充值到账一般在1分钟内完成，若超过10分钟未到账，请提供订单号，我马上为您查询。";
  }
  if (text.find("密码") != std::string::npos || text.find("账号") != std::string::npos) {
    return "账号与密码问题请先完成账号激活，激活后可在官网个人中心修改密码。";
  }
  if (text.find("卡") != std::string::npos || text.find("慢") != std::string::npos) {
    return "建议您在游戏窗口标题栏点击“清除缓存”后按F9刷新游戏，一般即可恢复流畅。";
  }
  return "您好，已收到您的问题，VIP专属客服正在为您处理，请稍候。";
}

// "P", 14 digits of local time and a number from 1000 to 9999, which keeps the length at 19
// characters.
std::string OrderNumber() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
  std::random_device device;
  return "P" + std::string(buf) + std::to_string(1000 + device() % 9000);
}

}  // namespace

Portal::Portal(std::string pagesDir, RequestLog& log)
    : pagesDir_(std::move(pagesDir)), log_(log), heartbeatAnswer_("1") {}

void Portal::Install(httplib::Server& server) {
  server.set_default_headers({{"Cache-Control", "no-store"}});

  // Runs before httplib looks for a file or handler, so delays and failures also cover static
  // pages and posts.
  server.set_pre_routing_handler([this](const Request& req, Response& res) {
    if (IsControlPath(req.path)) {
      t_currentRecord = 0;
      ServeControl(req, res);
      return HandlerResponse::Handled;
    }
    t_currentRecord = log_.Record(req);
    // A test can hold back the answers of some pages for a while (a slow network).
    int delayMs = 0;
    {
      // The lock covers only the copy of the setting. Sleeping while holding mutex_ would stall
      // the other requests that need it, control requests included.
      std::lock_guard lock(mutex_);
      if (!delayPrefix_.empty() && req.path.rfind(delayPrefix_, 0) == 0) delayMs = delayMs_;
    }
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    // ... or make them fail: a server error, or a refused connection (sent on to a loopback
    // port where nothing listens).
    std::string fail;
    {
      // Read again after the sleep, so a failure set while the request was held back still applies
      // to it. One path can be both delayed and made to fail.
      std::lock_guard lock(mutex_);
      if (!failPrefix_.empty() && req.path.rfind(failPrefix_, 0) == 0) fail = failAnswer_;
    }
    // Answers other than "500" and "refuse" match neither branch, and the request goes on as
    // usual.
    if (fail == "500") {
      res.status = 500;
      ReplyText(res, "Internal Server Error\n");
      return HandlerResponse::Handled;
    }
    if (fail == "refuse") {
      res.set_redirect("http://127.0.0.1:1/", 302);
      return HandlerResponse::Handled;
    }
    // Unhandled makes httplib go on with the mounted files and then the registered handlers.
    return ServeDynamicPage(req, res) ? HandlerResponse::Handled : HandlerResponse::Unhandled;
  });
  server.set_logger([this](const Request& req, const Response& res) {
    if (IsControlPath(req.path)) return;
    // The exchange empties the thread's slot. Otherwise a later request on this thread that is
    // refused before routing would complete the previous request's record instead of getting its
    // own.
    uint64_t seq = std::exchange(t_currentRecord, 0);
    if (seq == 0) seq = log_.Record(req);  // a request that was refused before routing
    log_.Complete(seq, req, res.status);
  });
  server.set_error_handler([this](const Request&, Response& res) {
    // The body test keeps a 404 text that a handler wrote itself, such as the one for an unknown
    // control request.
    if (res.status == 404 && res.body.empty()) ServeFile("404.html", res);
  });

  // Form posts: the record gets the form's fields before the handler answers.
  const auto post = [this, &server](const char* pattern,
                                    void (Portal::*handler)(const Request&, Response&)) {
    // The stored lambda copies this and the member pointer, so it does not depend on the local
    // helper after Install returns. The Portal itself must outlive the server's use of its
    // handlers.
    server.Post(pattern, [this, handler](const Request& req, Response& res) {
      log_.AttachForm(t_currentRecord, req);
      (this->*handler)(req, res);
    });
  };
  post("/game/s/wdAccess/login", &Portal::Login);
  post("/game/s/wdAccess/logout", &Portal::Logout);
  post("/game/s/jihuo/submit", &Portal::Activate);
  post("/game/s/pay/order", &Portal::PayOrder);
  post("/kefu/api/send", &Portal::ChatSend);
  post("/kefu/api/shown", &Portal::ServiceShown);
  server.Get("/kefu/api/init", [this](const Request& q, Response& r) { ServiceInit(q, r); });
  server.Get("/kefu/api/account", [this](const Request& q, Response& r) { ServiceAccount(q, r); });
  server.Get("/kefu/api/link", [this](const Request& q, Response& r) { ServiceLink(q, r); });
  server.Get("/kefu/api/notice", [this](const Request& q, Response& r) { ServiceNotice(q, r); });
  server.Get("/kefu/api/pending", [this](const Request& q, Response& r) { ServicePending(q, r); });

  // httplib tries mounted files before handlers for GET and HEAD, so a file at the path of one of
  // the Get routes above would be served in its place.
  server.set_mount_point("/", pagesDir_);
}

// Control endpoints for tests. They are answered before routing, where the server would still
// insist on a body length, so "curl -X POST URL" works; their values come from the query.
void Portal::ServeControl(const Request& req, Response& res) {
  const bool get = req.method == "GET";
  const bool post = req.method == "POST";
  // Needs no mutex_, since the log takes its own lock for the whole listing.
  if (get && req.path == "/__requests") {
    res.set_content(log_.ToJson(req.get_param_value("path")), "application/json; charset=utf-8");
    return;
  }
  std::lock_guard lock(mutex_);
  // Restores the starting settings but leaves nextNotice_ running. A client that last saw notice 3
  // still asks for numbers above 3, and would miss new notices if counting began at 1 again.
  // stopping_ is left alone too.
  if (post && req.path == "/__reset") {
    log_.Clear();
    accounts_.Clear();
    heartbeatAnswer_ = "1";
    notices_.clear();
    servicePlayers_.clear();
    agentName_ = "小雅";
    agentOnline_ = true;
    delayPrefix_.clear();
    delayMs_ = 0;
    failPrefix_.clear();
    failAnswer_.clear();
  } else if (post && req.path == "/__heartbeat") {
    heartbeatAnswer_ = req.get_param_value("answer");
  } else if (post && req.path == "/__delay") {
    // A missing path gives an empty prefix, which switches the delay off. The time is held to one
    // minute: 90000 becomes 60000, and a negative or non-numeric value becomes 0.
    delayPrefix_ = req.get_param_value("path");
    delayMs_ = std::clamp(std::atoi(req.get_param_value("ms").c_str()), 0, 60000);
  } else if (post && req.path == "/__fail") {
    // As with the delay, an empty prefix switches the failure off.
    failPrefix_ = req.get_param_value("path");
    failAnswer_ = req.get_param_value("answer");
  } else if (post && req.path == "/__notice") {
    // The number goes back to the test, which can compare it with the X-Notice-Id header that
    // ServiceNotice sends.
    const uint64_t id = nextNotice_++;
    notices_.push_back({id, req.get_param_value("uid"), req.get_param_value("text")});
    // Wakes all waiters because each looks for its own player id; waking just one could pick a
    // request this notice is not for.
    noticeQueued_.notify_all();
    ReplyText(res, "ok " + std::to_string(id) + "\n");
    return;
  } else if (post && req.path == "/__agent") {
    // Name and state change independently, and a parameter that is not given keeps its setting. A
    // state other than the offline word means online.
    if (req.has_param("name")) agentName_ = req.get_param_value("name");
    if (req.has_param("state")) agentOnline_ = req.get_param_value("state") != "离线";
  } else {
    res.status = 404;
    ReplyText(res, "unknown control request\n");
    return;
  }
  ReplyText(res, "ok\n");
}

// Returns true once res holds the answer. False lets the normal routing go on, also when a page's
// file could not be read.
bool Portal::ServeDynamicPage(const Request& req, Response& res) {
  if (req.method != "GET" && req.method != "HEAD") return false;
  const std::string& path = req.path;

  // Tested before the payment centre, so a heartbeat query that also carries "g" is still answered
  // as a heartbeat.
  if (path == "/" && req.get_param_value("m") == "game" &&
      req.get_param_value("c") == "heartbeat") {
    std::lock_guard lock(mutex_);
    ReplyText(res, heartbeatAnswer_);
    return true;
  }
  if (path == "/" && req.has_param("g")) return ServeFile("pay/index.html", res);
  if (path == "/test/cached.txt") {
    // The one answer an engine may keep: a test sees whether it is asked for again.
    ReplyText(res, "cached\n");
    // set_header adds a header and does not replace one, so the no-store default must go first or
    // both values would be sent.
    res.headers.erase("Cache-Control");
    res.set_header("Cache-Control", "max-age=3600");
    return true;
  }
  if (path == "/forum.php") return ServeFile("forum/index.html", res);

  if (path == "/game/s/wdAccess/" || path == "/game/s/wdAccess/index.html") {
    const std::optional<Account> player = accounts_.Find(SessionToken(req));
    // The log drops the Cookie header, so the account name is noted here to show who opened the
    // page.
    if (player) log_.AttachPlayer(t_currentRecord, player->account);
    // Without a session the player_ values are all empty, which is how the page can tell that
    // nobody is logged in. The first three values come straight from the query.
    return ServeTemplate("game/s/wdAccess/index.html",
                         {{"name", req.get_param_value("name")},
                          {"uid", req.get_param_value("uid")},
                          {"suid", req.get_param_value("suid")},
                          {"player_account", player ? player->account : ""},
                          {"player_nickname", player ? player->nickname : ""},
                          {"player_uid", player ? player->uid : ""},
                          {"player_trial", player && player->trial ? "1" : ""},
                          {"player_vip", player ? std::to_string(player->vip) : ""}},
                         res);
  }
  if (path == "/game/s/jihuo/" || path == "/game/s/jihuo/index.html") {
    const std::optional<Account> account = accounts_.Find(SessionToken(req));
    return ServeTemplate("game/s/jihuo/index.html",
                         {{"game", req.get_param_value("game")},
                          {"account", account ? account->nickname : ""},
                          {"uid", account ? account->uid : ""}},
                         res);
  }

  // A folder asked for without its final slash: send the browser to the folder's page, as a web
  // server does, so relative links on that page resolve inside the folder.
  if (path.size() > 1 && path.back() != '/' && IsSafeRelative(path) &&
      std::filesystem::is_directory(pagesDir_ + path)) {
    // The query is cut from the raw target, so its escapes survive unchanged: "/game?x=%20" is
    // sent on to "/game/?x=%20".
    const size_t q = req.target.find('?');
    res.set_redirect(path + "/" + (q == std::string::npos ? "" : req.target.substr(q)), 301);
    return true;
  }
  return false;
}

// On false res is untouched, so the caller can fall back to other routing. The callers pass fixed
// names, not text from the request.
bool Portal::ServeFile(const std::string& relative, Response& res) {
  std::string body;
  if (!ReadFile(pagesDir_ + "/" + relative, body)) return false;
  res.set_content(std::move(body), ContentType(relative));
  return true;
}

// Works like ServeFile, but fills the values into the page before sending it.
bool Portal::ServeTemplate(const std::string& relative,
                           const std::map<std::string, std::string>& values, Response& res) {
  std::string page;
  if (!ReadFile(pagesDir_ + "/" + relative, page)) return false;
  res.set_content(FillTemplate(page, values), ContentType(relative));
  return true;
}

std::string Portal::SessionToken(const Request& req) const {
  return CookieValue(req.get_header_value("Cookie"), kSessionCookie);
}

// The form is checked before a session is opened, and the first problem found is the one reported.
// Logging in and registering take the same path and differ only in the "registered" flag of the
// reply; the password is checked for its form and then dropped.
void Portal::Login(const Request& req, Response& res) {
  const std::string mode = req.get_param_value("mode");
  Account account;
  if (mode == "trial") {
    account = Accounts::Guest();
  } else if (mode == "login" || mode == "register") {
    const std::string name = req.get_param_value("account");
    std::string problem = CheckAccountName(name);
    if (problem.empty()) problem = CheckPassword(req.get_param_value("password"));
    if (!problem.empty()) return ReplyError(res, problem);
    account = Accounts::Member(name);
  } else {
    return ReplyError(res, "不支持的登录方式");
  }
  const std::string token = accounts_.Open(account);
  // With no Max-Age the browser treats this as a session cookie, and HttpOnly hides it from page
  // scripts.
  res.set_header("Set-Cookie",
                 std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Lax");
  ReplyJson(res, AccountJson(account).Add("registered", mode == "register"));
}

void Portal::Logout(const Request& req, Response& res) {
  accounts_.Close(SessionToken(req));
  // The name and path must match those set at login, or the browser would keep the old cookie.
  // Max-Age=0 makes it drop the cookie at once.
  res.set_header("Set-Cookie", std::string(kSessionCookie) + "=; Path=/; Max-Age=0");
  ReplyJson(res, JsonObject().Add("ok", true));
}

void Portal::Activate(const Request& req, Response& res) {
  const std::string name = req.get_param_value("account");
  std::string problem = CheckAccountName(name);
  if (problem.empty()) problem = CheckPassword(req.get_param_value("password"));
  if (!problem.empty()) return ReplyError(res, problem);

  // The trial account keeps its player id and becomes a member under the chosen name.
  const std::string token = SessionToken(req);
  Account account = Accounts::Member(name);
  // The session is updated under its existing token, so the browser's cookie stays valid and none
  // is sent. Without an open session the reply still describes the member, but nothing is stored.
  if (const std::optional<Account> current = accounts_.Find(token)) {
    account.uid = current->uid;
    accounts_.Update(token, account);
  }
  ReplyJson(res, AccountJson(account).Add("mode", req.get_param_value("mode")));
}

void Portal::PayOrder(const Request& req, Response& res) {
  const std::string text = req.get_param_value("amount");
  long long amount = 0;
  for (char c : text) {
    // The size test comes before the multiplication, so amount cannot pass 1000009 and cannot
    // overflow however long the text is.
    if (c < '0' || c > '9' || amount > 100000) return ReplyError(res, "充值金额不正确");
    amount = amount * 10 + (c - '0');
  }
  // Empty text leaves amount at 0 and ends here. An accepted 50 is answered with 5000 gold.
  if (amount < 1 || amount > 50000) return ReplyError(res, "充值金额应在1到50000元之间");
  ReplyJson(res, JsonObject()
                     .Add("ok", true)
                     .Add("order", OrderNumber())
                     .Add("amount", amount)
                     .Add("gold", amount * 100));
}

void Portal::ChatSend(const Request& req, Response& res) {
  const std::string text = req.get_param_value("text");
  if (text.empty()) return ReplyError(res, "消息不能为空");
  ReplyJson(res, JsonObject().Add("ok", true).Add("agent", "小雅").Add("reply", AgentReply(text)));
}

// The flag is set under mutex_ so that a request between testing its condition and going to sleep
// cannot miss the wake-up. It stays set, so later notice requests no longer wait.
void Portal::Stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  noticeQueued_.notify_all();
}

namespace {

bool IsSiteId(const std::string& site) {
  if (site.size() != 8) return false;
  for (char c : site) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// The library registers the player: "1" when the site is known (eight digits) and the player has
// an id, "0" otherwise.
void Portal::ServiceInit(const Request& req, Response& res) {
  const std::string site = req.get_param_value("site");
  const std::string uid = req.get_param_value("uid");
  if (!IsSiteId(site) || uid.empty()) return ReplyText(res, "0");
  std::lock_guard lock(mutex_);
  // Registering the same site and player id again replaces the earlier details.
  servicePlayers_[{site, uid}] = {req.get_param_value("group"), req.get_param_value("account"),
                                  req.get_param_value("game"), req.get_param_value("server")};
  ReplyText(res, "1");
}

// Whether the player may chat: only a player registered on this site.
void Portal::ServiceAccount(const Request& req, Response& res) {
  std::lock_guard lock(mutex_);
  const bool known =
      servicePlayers_.count({req.get_param_value("site"), req.get_param_value("uid")}) > 0;
  ReplyText(res, known ? "1" : "0");
}

// Builds the chat page address, with values escaped for the query. mutex_ is not recursive, so
// this relies on the caller's lock and must not take its own.
std::string Portal::ChatAddress(const Request& req, const std::string& site,
                                const std::string& group, const std::string& uid,
                                const std::string& name, const std::string& notice) {
  // Reusing the client's Host keeps the link on the name and port it already reached; the socket's
  // own address is the fallback.
  std::string host = req.get_header_value("Host");
  if (host.empty()) host = req.local_addr + ":" + std::to_string(req.local_port);
  std::string url = "http://" + host + "/kefu/chat/";
  char sep = '?';
  // The first pair follows a question mark and later ones an ampersand, as in
  // "?site=12345678&group=a&uid=7".
  const auto add = [&](const char* key, const std::string& value) {
    url += sep + std::string(key) + "=" + EncodeQueryValue(value);
    sep = '&';
  };
  add("site", site);
  add("group", group);
  add("uid", uid);
  add("name", name);
  // Caller holds mutex_.
  if (agentName_ != "小雅") add("agent", agentName_);
  // Agent and state are added only when they differ from the defaults, so an address without them
  // means the usual agent, online.
  if (!agentOnline_) add("state", "离线");
  if (!notice.empty()) add("notice", notice);
  return url;
}

// Takes all details from the query, so the player need not have been registered by ServiceInit.
void Portal::ServiceLink(const Request& req, Response& res) {
  std::lock_guard lock(mutex_);
  ReplyText(res, ChatAddress(req, req.get_param_value("site"), req.get_param_value("group"),
                             req.get_param_value("uid"), req.get_param_value("name"), ""));
}

namespace {

// A decimal query value, or 0 (also for one too large).
uint64_t Number(const std::string& text, uint64_t most) {
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<uint64_t>(c - '0');
    if (n > most) return most;
  }
  return n;
}

}  // namespace

// The library waits here, up to `wait` seconds (at most 25; none waits not at all), for a notice
// for its player that is newer than `after`. A notice is announced with the chat page address
// that shows it and its number in "X-Notice-Id", and stays queued for the chat page; no notice
// gives 204.
void Portal::ServiceNotice(const Request& req, Response& res) {
  const std::string site = req.get_param_value("site");
  const std::string uid = req.get_param_value("uid");
  // A wait of 40 becomes 25. A missing one gives 0, and the condition is then tested without
  // sleeping.
  const auto wait = static_cast<int>(Number(req.get_param_value("wait"), 25));
  const uint64_t after = Number(req.get_param_value("after"), UINT64_MAX);
  std::unique_lock lock(mutex_);
  // Notices are queued in rising number order, so the first match is the oldest one not yet
  // announced. With 3 and 5 queued and after=3, it is 5. Call it only with mutex_ held.
  const auto mine = [&] {
    for (auto it = notices_.begin(); it != notices_.end(); ++it) {
      if (it->id > after && (it->uid.empty() || it->uid == uid)) return it;
    }
    return notices_.end();
  };
  // Waiting releases mutex_, so control and chat requests go on meanwhile. The request keeps its
  // server thread busy for that time.
  noticeQueued_.wait_for(lock, std::chrono::seconds(wait),
                         [&] { return stopping_ || mine() != notices_.end(); });
  // Looked up again because wait_for reports only whether the condition held. The iterator stays
  // valid since the lock is kept until the reply is built.
  const auto notice = mine();
  if (notice == notices_.end()) {
    res.status = 204;
    return;
  }
  res.set_header("X-Notice-Id", std::to_string(notice->id));
  const auto player = servicePlayers_.find({site, uid});
  // A player that never registered still gets a link, with the default group and an empty name.
  const std::string group = player != servicePlayers_.end() ? player->second.group : "VIPkefu";
  const std::string name = player != servicePlayers_.end() ? player->second.account : "";
  ReplyText(res, ChatAddress(req, site, group, uid, name, ""));
}

// The chat page asks what it should show: the agent and the player's notices not shown yet.
void Portal::ServicePending(const Request& req, Response& res) {
  // Reading does not remove anything: a page loaded again lists the same notices until
  // ServiceShown reports them.
  const std::string uid = req.get_param_value("uid");
  std::lock_guard lock(mutex_);
  std::string list = "[";
  for (const Notice& n : notices_) {
    if (!n.uid.empty() && n.uid != uid) continue;
    if (list.size() > 1) list += ',';
    list += JsonObject().Add("id", static_cast<long long>(n.id)).Add("text", n.text).Str();
  }
  list += "]";
  std::string body =
      JsonObject().Add("agent", agentName_).Add("state", agentOnline_ ? "在线" : "离线").Str();
  // Add would write the array as a quoted string, so the closing brace is taken off and the
  // finished list is spliced in as JSON.
  body.pop_back();
  body += ",\"notices\":" + list + "}";
  res.set_content(body, "application/json; charset=utf-8");
}

// The chat page has shown these notices (`ids`, comma-separated): they leave the queue.
void Portal::ServiceShown(const Request& req, Response& res) {
  const std::string uid = req.get_param_value("uid");
  // The added commas make whole numbers match: for "12,3" the text is ",12,3,", which contains
  // ",12," but not ",1,".
  std::string ids = "," + req.get_param_value("ids") + ",";
  std::lock_guard lock(mutex_);
  // A notice addressed to everyone leaves the queue on the first report, whichever player it comes
  // from.
  std::erase_if(notices_, [&](const Notice& n) {
    return (n.uid.empty() || n.uid == uid) &&
           ids.find("," + std::to_string(n.id) + ",") != std::string::npos;
  });
  ReplyJson(res, JsonObject().Add("ok", true));
}

}  // namespace portal
