#include "net/CHttpClient.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/Utf8.h"

namespace net {
namespace {

// Bodies larger than this are not the short answers this client serves; a peer that keeps
// sending is cut off instead of filling memory.
constexpr size_t kMaxBody = 64u << 20;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsWebScheme(std::string_view url) {
  const auto startsWith = [&](std::string_view prefix) {
    if (url.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

}  // namespace

struct CHttpClient::Session {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* headers = nullptr;
  std::atomic<bool> aborted{false};
  std::string body;
  bool tooLarge = false;

  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Session*>(user);
    const size_t bytes = size * count;
    if (self->body.size() + bytes > kMaxBody) {
      self->tooLarge = true;
      return 0;  // ends the transfer with a write error
    }
    self->body.append(data, bytes);
    return bytes;
  }
};

CHttpClient::CHttpClient() : CHttpClient(HttpTimeouts{}) {}

CHttpClient::CHttpClient(HttpTimeouts timeouts, HttpTrust trust)
    : session_(std::make_unique<Session>()) {
  GlobalInit();
  Session& s = *session_;
  s.easy = curl_easy_init();
  s.multi = curl_multi_init();
  if (s.easy == nullptr || s.multi == nullptr) return;
  // The header lines the portal expects, in this order; a custom Accept replaces libcurl's own.
  for (const char* line : {"Accept: *,*/*", "Accept-Language: zh-cn",
                           "Content-Type: application/x-www-form-urlencoded"}) {
    s.headers = curl_slist_append(s.headers, line);
  }
  CURL* e = s.easy;
  curl_easy_setopt(e, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.headers);
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  // http and https only, for the address and for every redirect, and at most a few of those.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connectMs);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeouts.totalMs);
  // Worker threads: no signals for name-lookup time-outs.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Session::Write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
  // Certificates are verified (libcurl's default, kept on purpose), and the proxy comes from the
  // user's environment (http_proxy, https_proxy, no_proxy), as libcurl reads it by default.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!trust.caFile.empty()) {
    // Only the named authorities: the system's folder of them is left out too. libcurl copies
    // the text.
    curl_easy_setopt(e, CURLOPT_CAINFO, trust.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  }
}

CHttpClient::~CHttpClient() {
  Session& s = *session_;
  if (s.multi != nullptr) curl_multi_cleanup(s.multi);
  if (s.easy != nullptr) curl_easy_cleanup(s.easy);
  curl_slist_free_all(s.headers);
}

int CHttpClient::Fetch(std::string_view url, std::string& text) {
  text.clear();
  Session& s = *session_;
  if (s.easy == nullptr || s.multi == nullptr || s.aborted) return kFailed;
  if (!IsWebScheme(url)) return kFailed;  // nothing is sent
  s.body.clear();
  s.tooLarge = false;
  curl_easy_setopt(s.easy, CURLOPT_URL, std::string(url).c_str());

  // The request runs on the client's multi handle, which keeps the connection for the next fetch
  // and lets Abort wake the wait at once.
  if (curl_multi_add_handle(s.multi, s.easy) != CURLM_OK) return kFailed;
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  while (!s.aborted) {
    int running = 0;
    if (curl_multi_perform(s.multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      result = CURLE_FAILED_INIT;
      while (CURLMsg* msg = curl_multi_info_read(s.multi, &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == s.easy) result = msg->data.result;
      }
      break;
    }
    if (curl_multi_poll(s.multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  curl_multi_remove_handle(s.multi, s.easy);

  if (s.aborted) result = CURLE_ABORTED_BY_CALLBACK;
  if (result == CURLE_OK) {
    text = platform::ValidUtf8(std::move(s.body));
    s.body = std::string();
    return kOk;
  }
  s.body = std::string();
  return result == CURLE_OPERATION_TIMEDOUT ? kTimedOut : kFailed;
}

void CHttpClient::Abort() {
  Session& s = *session_;
  s.aborted = true;
  if (s.multi != nullptr) curl_multi_wakeup(s.multi);
}

}  // namespace net
