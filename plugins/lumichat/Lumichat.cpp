// The reference customer-service library the game window binds at run time ("Lumichat_yx.so",
// "Lumichat_yx.dll" on Windows):
// four exports looked up by name, and a callback the library calls from its own thread. It is a
// client of the customer-service endpoints of the demo portal (tools/portal/README.md describes
// the protocol):
//
//   init     registers the player with the service host and site:  GET /kefu/api/init
//   setacc   checks that the account may chat:                      GET /kefu/api/account
//   setlnk   answers the chat page address:                         /kefu/chat/?site=..
//   thread   waits for notices for the player (long poll):          GET /kefu/api/notice
//            and hands each one (a chat page address) to the callback.
//
// The program calls the exports on its user-interface thread, so each answers at once from what
// the library holds: the network work (registering, checking the account, waiting for notices)
// is done by the library's one thread, and what it learns serves the next calls or goes to the
// callback. That thread sleeps on its sockets and a wake-up alone: it asks for notices only while
// a callback is registered, and keeps no timer of its own except the pause after a failed
// request.
//
// Texts passed in are NUL-terminated code page 936 strings; everything the library answers or
// hands to the callback is UTF-8. The host setting may name its scheme ("https://cs.example");
// without one the service is spoken to over plain HTTP. Certificates are verified.
#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Cp936.h"

#ifdef _WIN32
#define LUMICHAT_EXPORT extern "C" __declspec(dllexport)
#else
#define LUMICHAT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

typedef int32_t (*LumichatNotice)(const char* text);

namespace {

// Every request the library makes, in one place.
struct RequestSettings {
  static constexpr const char* kUserAgent = "Lumichat/1.1";
  static constexpr long kConnectMs = 5000;
  // Registering and checking the account.
  static constexpr long kCallTotalMs = 15000;
  // The service holds a notice request this long; the library allows a little more.
  static constexpr int kNoticeWaitSeconds = 20;
  static constexpr long kNoticeTotalMs = (kNoticeWaitSeconds + 10) * 1000L;
  // After a failed notice request the next waits this long, doubled at each failure up to the
  // most.
  static constexpr int64_t kRetryFirstMs = 2000;
  static constexpr int64_t kRetryMostMs = 60000;
};

std::string Text(const char* s) {
  return s != nullptr ? std::string(s) : std::string();
}

// The program's texts are code page 936; the service speaks UTF-8.
std::string Utf8(const char* s) {
  return platform::FromCp936(Text(s));
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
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

// The service the host setting names: "host[:port]", optionally after "http://" or "https://".
struct Service {
  std::string scheme;  // "http" or "https"
  std::string host;
  bool operator==(const Service&) const = default;
};

bool ParseService(const std::string& setting, Service& out) {
  std::string_view rest = setting;
  out.scheme = "http";
  if (rest.rfind("https://", 0) == 0) {
    out.scheme = "https";
    rest.remove_prefix(8);
  } else if (rest.rfind("http://", 0) == 0) {
    rest.remove_prefix(7);
  }
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty()) return false;
  for (char c : rest) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || c == '/' || c == '?' || c == '#' ||
        c == '@' || c == '\\') {
      return false;
    }
  }
  out.host = std::string(rest);
  return true;
}

bool IsSiteId(const std::string& site) {
  if (site.size() != 8) return false;
  for (char c : site) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "SCHEME://HOST/PATH?k1=v1&k2=v2..." with each value encoded.
std::string Address(const Service& service, const char* path,
                    std::initializer_list<std::pair<const char*, std::string>> query) {
  std::string url = service.scheme + "://" + service.host + path;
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

void Configure(CURL* easy, const std::string& scheme, const std::string& url, std::string* body,
               long totalMs) {
  body->clear();
  curl_easy_reset(easy);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, scheme.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, RequestSettings::kConnectMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, totalMs);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, body);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, RequestSettings::kUserAgent);
}

// What the library knows of a question it put to the service.
enum class Known { Unknown, Yes, No };

// A request of the library's thread besides the notice wait.
struct Job {
  enum Kind { Register, CheckAccount } kind;
  std::string url;
  std::string account;  // CheckAccount: whose
  unsigned generation;  // the player it was asked for
};

struct Library {
  std::mutex mutex;  // everything below up to the callback
  bool bound = false;
  Service service;
  std::string site, uid;
  std::string registerUrl;
  // Bumped when init names another player: answers about the previous one are dropped.
  unsigned generation = 0;
  Known registered = Known::Unknown;
  bool registering = false;  // a Register job is queued or running
  std::map<std::string, Known> accounts;
  std::deque<Job> jobs;
  uint64_t lastNotice = 0;  // the newest notice announced to the callback
  std::string link;         // setlnk's result points into it

  std::mutex callbackMutex;  // held while the callback runs
  LumichatNotice callback = nullptr;
  std::atomic<bool> hasCallback{false};

  std::thread worker;
  std::atomic<bool> stop{false};
  CURLM* multi = nullptr;

  Library() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // The TLS library cleans up at exit; the thread must have ended before, so this handler,
    // registered after the TLS library's, runs first.
    std::atexit(&StopAtExit);
  }
  static void StopAtExit();

  // With mutex held.
  void Wake() {
    if (multi != nullptr) curl_multi_wakeup(multi);
  }

  // With mutex held.
  void StartWorker() {
    if (worker.joinable() || stop) return;
    multi = curl_multi_init();
    if (multi == nullptr) return;
    worker = std::thread([this] {
      pthread_setname_np(pthread_self(), "lumichat");
      Run();
    });
  }

  // With mutex held: registers the player unless that is known or under way.
  void QueueRegister() {
    if (!bound || registering || registered != Known::Unknown) return;
    registering = true;
    jobs.push_back({Job::Register, registerUrl, {}, generation});
    Wake();
  }

  void Stop() {
    std::thread ending;
    {
      std::lock_guard lock(mutex);
      stop = true;
      Wake();
      ending = std::move(worker);
    }
    if (ending.joinable()) ending.join();
    std::lock_guard lock(mutex);
    if (multi != nullptr) curl_multi_cleanup(multi);
    multi = nullptr;
  }

  void Finish(const Job& job, bool answered, const std::string& body) {
    std::lock_guard lock(mutex);
    if (job.kind == Job::Register) {
      if (job.generation == generation) {
        registering = false;
        // No answer (no service, a time-out): asked again when next needed.
        if (answered) registered = body.rfind('1', 0) == 0 ? Known::Yes : Known::No;
      }
    } else if (answered && job.generation == generation) {
      accounts[job.account] = body.rfind('1', 0) == 0 ? Known::Yes : Known::No;
    }
  }

  // A notice the service announced: the chat page address that shows it, and its number.
  void Announce(unsigned askedFor, const std::string& body, uint64_t id) {
    {
      std::lock_guard lock(mutex);
      if (askedFor != generation || id <= lastNotice) return;
      lastNotice = id;
    }
    const size_t end = body.find_first_of("\r\n");
    const std::string address = body.substr(0, end);
    std::lock_guard lock(callbackMutex);
    if (callback != nullptr && !stop) callback(address.c_str());
  }

  void Run() {
    CURL* jobEasy = curl_easy_init();
    CURL* noticeEasy = curl_easy_init();
    if (jobEasy == nullptr || noticeEasy == nullptr) {
      if (jobEasy != nullptr) curl_easy_cleanup(jobEasy);
      if (noticeEasy != nullptr) curl_easy_cleanup(noticeEasy);
      return;
    }
    Job job{};
    bool jobRunning = false, noticeRunning = false;
    std::string jobBody, noticeBody;
    unsigned noticeFor = 0;
    int64_t retryMs = 0, retryAt = 0;
    while (!stop) {
      bool wanted = false;
      {
        std::lock_guard lock(mutex);
        if (!jobRunning && !jobs.empty()) {
          job = std::move(jobs.front());
          jobs.pop_front();
          Configure(jobEasy, service.scheme, job.url, &jobBody, RequestSettings::kCallTotalMs);
          jobRunning = curl_multi_add_handle(multi, jobEasy) == CURLM_OK;
          if (!jobRunning) Finish(job, false, {});
        }
        wanted = bound && hasCallback && registered != Known::No;
        if (noticeRunning && (!wanted || noticeFor != generation)) {
          // No callback any more, or another player: the wait ends here.
          curl_multi_remove_handle(multi, noticeEasy);
          noticeRunning = false;
        }
        if (wanted && !noticeRunning && NowMs() >= retryAt) {
          const std::string url =
              Address(service, "/kefu/api/notice",
                      {{"site", site},
                       {"uid", uid},
                       {"wait", std::to_string(RequestSettings::kNoticeWaitSeconds)},
                       {"after", std::to_string(lastNotice)}});
          Configure(noticeEasy, service.scheme, url, &noticeBody, RequestSettings::kNoticeTotalMs);
          noticeRunning = curl_multi_add_handle(multi, noticeEasy) == CURLM_OK;
          noticeFor = generation;
        }
      }
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) break;
      bool finished = false;
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const bool transferred = msg->data.result == CURLE_OK;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        uint64_t id = 0;
        curl_header* header = nullptr;
        if (easy == noticeEasy &&
            curl_easy_header(easy, "X-Notice-Id", 0, CURLH_HEADER, -1, &header) == CURLHE_OK) {
          id = std::strtoull(header->value, nullptr, 10);
        }
        curl_multi_remove_handle(multi, easy);
        finished = true;
        if (easy == jobEasy) {
          jobRunning = false;
          Finish(job, transferred && status == 200, jobBody);
        } else if (easy == noticeEasy) {
          noticeRunning = false;
          const bool announced =
              transferred && status == 200 && id != 0 &&
              (noticeBody.rfind("http://", 0) == 0 || noticeBody.rfind("https://", 0) == 0);
          if (announced || (transferred && status == 204)) {
            retryMs = 0;
            if (announced) Announce(noticeFor, noticeBody, id);
          } else {
            retryMs = retryMs == 0 ? RequestSettings::kRetryFirstMs
                                   : std::min(retryMs * 2, RequestSettings::kRetryMostMs);
            retryAt = NowMs() + retryMs;
          }
        }
      }
      if (finished) continue;
      // Sleep until the network or an export has something, or a retry is due; libcurl wakes
      // earlier for its own time-outs of a request under way.
      int timeout = INT_MAX;
      if (wanted && !noticeRunning) {
        timeout = static_cast<int>(std::clamp<int64_t>(retryAt - NowMs(), 0, INT_MAX));
      }
      if (curl_multi_poll(multi, nullptr, 0, timeout, nullptr) != CURLM_OK) break;
    }
    curl_multi_remove_handle(multi, jobEasy);
    curl_multi_remove_handle(multi, noticeEasy);
    curl_easy_cleanup(jobEasy);
    curl_easy_cleanup(noticeEasy);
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

void Library::StopAtExit() {
  if (Library* library = gLibrary.load()) library->Stop();
}

// Ends the library's thread when the library is unloaded or the process exits.
__attribute__((destructor)) void Unload() {
  Library::StopAtExit();
}

}  // namespace

// Binds the library to the service `host` for site `site` and the player: the account, the game
// and server and the player's rank. Answers whether they are fit to be served (a host, an
// eight-digit site, a player id); the registration itself goes out on the library's thread.
LUMICHAT_EXPORT bool init(const char* host, const char* site, const char* group, const char* uid,
                          const char* account, const char* game, const char* serverName,
                          const char* serverId, const char* vip, const char* kind) {
  Library& lib = Lib();
  Service service;
  const std::string s = Utf8(site), u = Utf8(uid);
  if (!ParseService(Text(host), service) || !IsSiteId(s) || u.empty()) return false;
  const std::string url = Address(service, "/kefu/api/init",
                                  {{"site", s},
                                   {"group", Utf8(group)},
                                   {"uid", u},
                                   {"account", Utf8(account)},
                                   {"game", Utf8(game)},
                                   {"server", Utf8(serverName)},
                                   {"sid", Utf8(serverId)},
                                   {"vip", Utf8(vip)},
                                   {"kind", Utf8(kind)}});
  std::lock_guard lock(lib.mutex);
  if (!lib.bound || !(lib.service == service) || lib.site != s || lib.uid != u) {
    ++lib.generation;
    lib.lastNotice = 0;
    lib.accounts.clear();
  }
  lib.bound = true;
  lib.service = service;
  lib.site = s;
  lib.uid = u;
  lib.registerUrl = url;
  // Registered again with what the program now holds.
  lib.registered = Known::Unknown;
  lib.registering = false;
  std::erase_if(lib.jobs, [](const Job& job) { return job.kind == Job::Register; });
  lib.StartWorker();
  lib.QueueRegister();
  return true;
}

// Sets the account the chat is for. Answers whether to go on from what the library knows: the
// player init named may chat unless the service refused it; another account only once the
// service accepted it. The service is asked again on the library's thread.
LUMICHAT_EXPORT bool setacc(const char* site, const char* group, const char* prefix,
                            const char* uid) {
  Library& lib = Lib();
  const std::string s = Utf8(site), u = Utf8(uid);
  std::lock_guard lock(lib.mutex);
  if (!lib.bound || s != lib.site) return false;
  lib.QueueRegister();
  lib.jobs.push_back(
      {Job::CheckAccount,
       Address(lib.service, "/kefu/api/account",
               {{"site", s}, {"group", Utf8(group)}, {"uid", u}, {"title", Utf8(prefix)}}),
       u, lib.generation});
  lib.Wake();
  if (lib.registered == Known::No) return false;
  const auto known = lib.accounts.find(u);
  if (known != lib.accounts.end() && known->second != Known::Unknown) {
    return known->second == Known::Yes;
  }
  return u == lib.uid;
}

// Registers the callback for the library's notices; NULL removes it, and the library stops
// asking for notices. Returns once no call of the previous callback is running.
LUMICHAT_EXPORT void ongetlok(LumichatNotice callback) {
  Library& lib = Lib();
  {
    std::lock_guard lock(lib.callbackMutex);
    lib.callback = callback;
    lib.hasCallback = callback != nullptr;
  }
  std::lock_guard lock(lib.mutex);
  if (callback != nullptr) lib.QueueRegister();
  lib.Wake();
}

// Answers the chat page address for the player (UTF-8; empty before a successful init). The text
// stays valid until the next call.
LUMICHAT_EXPORT const char* setlnk(const char* site, const char* group, const char* name,
                                   const char* prefix, const char* uid) {
  (void)prefix;  // the chat page titles itself
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  lib.link.clear();
  if (!lib.bound) return lib.link.c_str();
  lib.link = Address(
      lib.service, "/kefu/chat/",
      {{"site", Utf8(site)}, {"group", Utf8(group)}, {"uid", Utf8(uid)}, {"name", Utf8(name)}});
  return lib.link.c_str();
}
