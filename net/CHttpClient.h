// The program's HTTP client: GET requests on one libcurl handle held for the client's life, in
// the request shape the portal expects (user agent, three header lines in order, never from a
// cache). Used by one thread at a time; Abort may be called from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace net {

// Limits of one fetch. A request never holds its thread longer than `totalMs`.
struct HttpTimeouts {
  long connectMs = 10000;  // to reach the server (name lookup and TCP/TLS connect)
  long totalMs = 30000;    // the whole request, body included
};

// Whom https trusts. Certificates are always verified, peer and host name alike; only the
// authorities they are checked against may change.
struct HttpTrust {
  // A PEM file of certificate authorities trusted instead of the system's; empty: the system's.
  std::string caFile;
};

class CHttpClient {
 public:
  // Result codes of Fetch.
  static constexpr int kOk = 0;        // sent, and the whole body read (whatever the HTTP status)
  static constexpr int kFailed = 1;    // not an http/https address, or any failure but a time-out
  static constexpr int kTimedOut = 2;  // a time-out

  static constexpr const char* kUserAgent =
      "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)";

  CHttpClient();
  explicit CHttpClient(HttpTimeouts timeouts, HttpTrust trust = {});
  virtual ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  // GETs `url` and stores the body, decoded as UTF-8 text, in `text` (empty first, and on any
  // failure). The body comes back whole, zero bytes included. Answers kOk, kFailed or kTimedOut.
  virtual int Fetch(std::string_view url, std::string& text);

  // Ends the fetch in progress at once (it answers kFailed) and makes every later one fail
  // without sending anything. Safe from any thread while the client exists.
  virtual void Abort();

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace net
