// The reference customer-service library the game window binds at run time ("Lumichat_yx.so"):
// four exports looked up by name, and a callback the library calls from its own thread. It is a
// client of the customer-service endpoints of the demo portal (tools/portal/README.md describes
// the protocol):
//
//   init     registers the player with the service host and site:  GET /kefu/api/init
//   setacc   checks that the account may chat:                      GET /kefu/api/account
//   setlnk   answers the chat page address:                         GET /kefu/api/link
//   thread   waits for notices for the player (long poll):          GET /kefu/api/notice
//            and hands each one (a chat page address) to the callback.
//
// Texts passed in are NUL-terminated code page 936 strings; everything the library answers or
// hands to the callback is UTF-8. The calls made by the program are bounded by short time-outs
// (a missing service answers at once, a slow one within two seconds). The notice thread starts
// with the first successful "init" and ends when the library is unloaded or the process exits;
// "ongetlok(NULL)" returns once no callback runs, and none starts afterwards.
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Cp936.h"

#define LUMICHAT_EXPORT extern "C" __attribute__((visibility("default")))

typedef int32_t (*LumichatNotice)(const char* text);

namespace {

constexpr long kCallConnectMs = 1000;
constexpr long kCallTotalMs = 2000;
// The notice request waits this long on the server; the client allows a little more.
constexpr int kNoticeWaitSeconds = 20;
constexpr long kNoticeTotalMs = (kNoticeWaitSeconds + 10) * 1000L;
// After a failed notice request, the next one waits this long.
constexpr int kRetryMs = 2000;

std::string Text(const char* s) {
  return s != nullptr ? std::string(s) : std::string();
}

// The program's texts are code page 936; the service speaks UTF-8.
std::string Utf8FromCp936(std::string_view in) {
  return platform::FromCp936(in);
}

std::string Encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// "http://HOST/PATH?k1=v1&k2=v2..." with each value encoded.
std::string Address(const std::string& host, const char* path,
                    std::initializer_list<std::pair<const char*, std::string>> query) {
  std::string url = "http://" + host + path;
  char sep = '?';
  for (const auto& [key, value] : query) {
    url += sep;
    url += key;
    url += '=';
    url += Encode(value);
    sep = '&';
  }
  return url;
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  if (body->size() + size * count > (1u << 20)) return 0;  // answers are a line or two
  body->append(data, size * count);
  return size * count;
}

void Configure(CURL* easy, const std::string& url, std::string* body, long connectMs,
               long totalMs) {
  curl_easy_reset(easy);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, totalMs);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, body);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Lumichat/1.0");
}

// One short GET on the caller's thread: the body of a 200 answer, or nothing.
bool Get(const std::string& url, std::string& body) {
  body.clear();
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return false;
  Configure(easy, url, &body, kCallConnectMs, kCallTotalMs);
  long status = 0;
  const bool ok = curl_easy_perform(easy) == CURLE_OK &&
                  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                  status == 200;
  curl_easy_cleanup(easy);
  if (!ok) body.clear();
  return ok;
}

struct Library {
  std::mutex mutex;  // the fields below
  std::string host, site, group, uid;
  bool bound = false;
  std::string link;  // the last chat address answered; setlnk's result points into it

  std::mutex callbackMutex;  // held while the callback runs
  LumichatNotice callback = nullptr;

  std::thread poller;
  std::atomic<bool> stop{false};
  std::mutex wakeMutex;
  std::condition_variable wake;
  CURLM* multi = nullptr;  // the poller's, so that a stop can wake its wait

  Library() { curl_global_init(CURL_GLOBAL_DEFAULT); }

  void StartPoller() {
    if (poller.joinable()) return;
    multi = curl_multi_init();
    if (multi == nullptr) return;
    poller = std::thread([this] { Poll(); });
  }

  void Stop() {
    {
      std::lock_guard lock(wakeMutex);
      stop = true;
    }
    wake.notify_all();
    if (multi != nullptr) curl_multi_wakeup(multi);
    if (poller.joinable()) poller.join();
    if (multi != nullptr) curl_multi_cleanup(multi);
    multi = nullptr;
  }

  // A request on the poller's multi handle: true with the status when it completed.
  bool PollOnce(CURL* easy, const std::string& url, std::string& body, long& status) {
    body.clear();
    Configure(easy, url, &body, kCallConnectMs, kNoticeTotalMs);
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return false;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    while (!stop) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) break;
      if (running == 0) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
          if (msg->msg == CURLMSG_DONE) result = msg->data.result;
        }
        break;
      }
      if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
    curl_multi_remove_handle(multi, easy);
    status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return !stop && result == CURLE_OK;
  }

  void Poll() {
    CURL* easy = curl_easy_init();
    while (easy != nullptr && !stop) {
      std::string url;
      {
        std::lock_guard lock(mutex);
        url = Address(host, "/kefu/api/notice",
                      {{"site", site}, {"uid", uid}, {"wait", std::to_string(kNoticeWaitSeconds)}});
      }
      std::string body;
      long status = 0;
      const bool ok = PollOnce(easy, url, body, status);
      if (stop) break;
      if (ok && status == 200 && !body.empty()) {
        std::lock_guard lock(callbackMutex);
        if (callback != nullptr && !stop) callback(body.c_str());
        continue;
      }
      if (ok && status == 204) continue;  // the wait ended without a notice
      // No service, or a broken answer: try again a little later.
      std::unique_lock lock(wakeMutex);
      wake.wait_for(lock, std::chrono::milliseconds(kRetryMs), [&] { return stop.load(); });
    }
    if (easy != nullptr) curl_easy_cleanup(easy);
  }
};

std::atomic<Library*> gLibrary{nullptr};

Library& Lib() {
  static Library* library = [] {
    auto* made = new Library;  // lives until the process ends
    gLibrary = made;
    return made;
  }();
  return *library;
}

// Ends the notice thread when the library is unloaded or the process exits.
__attribute__((destructor)) void Unload() {
  if (Library* library = gLibrary.load()) library->Stop();
}

}  // namespace

// Binds the library to the service host `host` for site `site` and registers the player: the
// account, the game and server and the player's rank. Answers whether the service accepted it.
LUMICHAT_EXPORT bool init(const char* host, const char* site, const char* group, const char* uid,
                          const char* account, const char* game, const char* serverName,
                          const char* serverId, const char* vip, const char* kind) {
  Library& lib = Lib();
  const std::string h = Text(host);
  if (h.empty() || h.find_first_of("/?#@ ") != std::string::npos) return false;
  const std::string s = Utf8FromCp936(Text(site)), g = Utf8FromCp936(Text(group)),
                    u = Utf8FromCp936(Text(uid));
  const std::string url = Address(h, "/kefu/api/init",
                                  {{"site", s},
                                   {"group", g},
                                   {"uid", u},
                                   {"account", Utf8FromCp936(Text(account))},
                                   {"game", Utf8FromCp936(Text(game))},
                                   {"server", Utf8FromCp936(Text(serverName))},
                                   {"sid", Utf8FromCp936(Text(serverId))},
                                   {"vip", Utf8FromCp936(Text(vip))},
                                   {"kind", Utf8FromCp936(Text(kind))}});
  std::string answer;
  const bool bound = Get(url, answer) && answer.find('1') == 0;
  std::lock_guard lock(lib.mutex);
  lib.bound = bound;
  if (!bound) return false;
  lib.host = h;
  lib.site = s;
  lib.group = g;
  lib.uid = u;
  if (!lib.stop) lib.StartPoller();
  return true;
}

// Sets the account the chat is for and asks the service whether it may chat. Answers whether
// to go on.
LUMICHAT_EXPORT bool setacc(const char* site, const char* group, const char* prefix,
                            const char* uid) {
  Library& lib = Lib();
  std::string host;
  {
    std::lock_guard lock(lib.mutex);
    if (!lib.bound) return false;
    host = lib.host;
  }
  std::string answer;
  const std::string url = Address(host, "/kefu/api/account",
                                  {{"site", Utf8FromCp936(Text(site))},
                                   {"group", Utf8FromCp936(Text(group))},
                                   {"uid", Utf8FromCp936(Text(uid))},
                                   {"title", Utf8FromCp936(Text(prefix))}});
  return Get(url, answer) && answer.find('1') == 0;
}

// Registers the callback for the library's notices; NULL removes it. Returns once no call of the
// previous callback is running.
LUMICHAT_EXPORT void ongetlok(LumichatNotice callback) {
  Library& lib = Lib();
  std::lock_guard lock(lib.callbackMutex);
  lib.callback = callback;
}

// Answers the chat page address for the player (UTF-8; empty when the service gives none). The
// text stays valid until the next call.
LUMICHAT_EXPORT const char* setlnk(const char* site, const char* group, const char* name,
                                   const char* prefix, const char* uid) {
  Library& lib = Lib();
  std::string host;
  {
    std::lock_guard lock(lib.mutex);
    lib.link.clear();
    if (!lib.bound) return lib.link.c_str();
    host = lib.host;
  }
  std::string answer;
  const std::string url = Address(host, "/kefu/api/link",
                                  {{"site", Utf8FromCp936(Text(site))},
                                   {"group", Utf8FromCp936(Text(group))},
                                   {"uid", Utf8FromCp936(Text(uid))},
                                   {"name", Utf8FromCp936(Text(name))},
                                   {"title", Utf8FromCp936(Text(prefix))}});
  Get(url, answer);
  // One line: an address, nothing after it.
  const size_t end = answer.find_first_of("\r\n");
  if (end != std::string::npos) answer.resize(end);
  if (answer.rfind("http://", 0) != 0 && answer.rfind("https://", 0) != 0) answer.clear();
  std::lock_guard lock(lib.mutex);
  lib.link = answer;
  return lib.link.c_str();
}
