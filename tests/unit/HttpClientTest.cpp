// The HTTP client against a raw loopback server that records each request head as it arrived,
// and against a loopback TLS server whose certificate the test makes.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#endif

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "net/CHttpClient.h"
#include "tests/support/LoopbackServer.h"

namespace {

using net::CHttpClient;

// The header lines of a request head, without the request line.
std::vector<std::string> HeaderLines(const std::string& head) {
  std::vector<std::string> lines;
  size_t pos = head.find("\r\n") + 2;
  while (pos < head.size()) {
    const size_t end = head.find("\r\n", pos);
    lines.push_back(head.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

TEST(HttpClientTest, SendsTheRequestShapeInOrder) {
  loopback::Server server([](const std::string&) { return loopback::Response("1"); });
  CHttpClient client;
  std::string text;
  ASSERT_EQ(client.Fetch(server.Url("/?m=game&c=heartbeat&userid=42"), text), CHttpClient::kOk);
  EXPECT_EQ(text, "1");
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")),
            "GET /?m=game&c=heartbeat&userid=42 HTTP/1.1");
  std::vector<std::string> lines = HeaderLines(requests[0]);
  const std::vector<std::string> expected = {
      "Host: 127.0.0.1:" + std::to_string(server.port()),
      "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)",
      "Accept: *,*/*",
      "Accept-Language: zh-cn",
      "Content-Type: application/x-www-form-urlencoded",
  };
  EXPECT_EQ(lines, expected);
}

TEST(HttpClientTest, EveryFetchReachesTheServerOnOneConnection) {
  loopback::Server server([](const std::string&) { return loopback::Response("ok"); });
  CHttpClient client;
  std::string first, second;
  EXPECT_EQ(client.Fetch(server.Url("/same"), first), CHttpClient::kOk);
  EXPECT_EQ(client.Fetch(server.Url("/same"), second), CHttpClient::kOk);
  EXPECT_EQ(first, "ok");
  EXPECT_EQ(second, "ok");
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Connections(), 1);  // the connection is kept for the next fetch
}

TEST(HttpClientTest, BodiesComeBackWhole) {
  std::string zeroByte("before", 6);
  zeroByte += '\0';
  zeroByte += "after, in the same chunk";
  const std::string big(10 * 1024 * 1024, 'x');
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string expected;
  } cases[] = {
      {"chinese", "客服在线，欢迎咨询", 200, "客服在线，欢迎咨询"},
      {"zero byte", zeroByte, 200, zeroByte},
      {"empty", "", 200, ""},
      {"error status", "服务器错误 500", 500, "服务器错误 500"},
      {"not found", "no such page", 404, "no such page"},
      {"ten megabytes", big, 200, big},
      {"invalid utf-8", "a\xFF\xC3(b", 200, "a\xEF\xBF\xBD\xEF\xBF\xBD(b"},
  };
  for (const Case& c : cases) {
    loopback::Server server(
        [&](const std::string&) { return loopback::Response(c.body, c.status, "Status"); });
    CHttpClient client;
    std::string text = "stale";
    EXPECT_EQ(client.Fetch(server.Url("/body"), text), CHttpClient::kOk) << c.name;
    EXPECT_EQ(text.size(), c.expected.size()) << c.name;
    EXPECT_TRUE(text == c.expected) << c.name;
  }
}

TEST(HttpClientTest, ASilentServerTimesOutWithCodeTwo) {
  loopback::Server server([](const std::string&) { return std::nullopt; });
  CHttpClient client(net::HttpTimeouts{1000, 300});
  std::string text = "stale";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Fetch(server.Url("/slow"), text), CHttpClient::kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(text, "");
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpClientTest, ARefusedConnectionGivesOne) {
  CHttpClient client;
  std::string text = "stale";
  EXPECT_EQ(client.Fetch("http://127.0.0.1:" + std::to_string(loopback::ClosedPort()) + "/", text),
            CHttpClient::kFailed);
  EXPECT_EQ(text, "");
}

TEST(HttpClientTest, OnlyWebAddressesAreFetched) {
  loopback::Server server([](const std::string&) { return loopback::Response("1"); });
  const std::string port = std::to_string(server.port());
  CHttpClient client;
  for (const std::string& url :
       {"ftp://127.0.0.1:" + port + "/file", std::string("file:///etc/passwd"),
        "gopher://127.0.0.1:" + port + "/", std::string("not an address"),
        std::string("127.0.0.1:") + port + "/", std::string("")}) {
    std::string text = "stale";
    EXPECT_EQ(client.Fetch(url, text), CHttpClient::kFailed) << url;
    EXPECT_EQ(text, "") << url;
  }
  EXPECT_EQ(server.Connections(), 0);
}

TEST(HttpClientTest, RedirectsStayOnTheWeb) {
  // A redirect to another page is followed; one to a file address is not.
  loopback::Server server([](const std::string& head) -> std::optional<std::string> {
    if (head.rfind("GET /moved ", 0) == 0) {
      return "HTTP/1.1 302 Found\r\nLocation: /here\r\nContent-Length: 0\r\n\r\n";
    }
    if (head.rfind("GET /to-file ", 0) == 0) {
      return "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n";
    }
    if (head.rfind("GET /loop ", 0) == 0) {
      return "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n";
    }
    return loopback::Response("arrived");
  });
  CHttpClient client;
  std::string text;
  EXPECT_EQ(client.Fetch(server.Url("/moved"), text), CHttpClient::kOk);
  EXPECT_EQ(text, "arrived");
  EXPECT_EQ(client.Fetch(server.Url("/to-file"), text), CHttpClient::kFailed);
  EXPECT_EQ(text, "");
  EXPECT_EQ(client.Fetch(server.Url("/loop"), text), CHttpClient::kFailed);
  // The moved page and its target, the file redirect alone, the loop and its five redirects.
  EXPECT_EQ(server.Requests().size(), 2u + 1u + 6u);
}

TEST(HttpClientTest, AbortEndsAFetchInProgressAtOnce) {
  loopback::Server server([](const std::string&) { return std::nullopt; });
  CHttpClient client;  // the default limits: 30 s in all
  std::thread stopper([&] {
    while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    client.Abort();
  });
  std::string text;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Fetch(server.Url("/slow"), text), CHttpClient::kFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  stopper.join();
  // An aborted client sends nothing more.
  EXPECT_EQ(client.Fetch(server.Url("/again"), text), CHttpClient::kFailed);
  EXPECT_EQ(server.Requests().size(), 1u);
}

#ifndef _WIN32
// A self-signed certificate for the names in `altNames` (an X.509 subjectAltName value, such as
// "IP:127.0.0.1"), with its key; it is its own authority.
struct Certificate {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;

  explicit Certificate(const char* altNames) {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("loopback test"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                              std::pair{NID_subject_key_identifier, "hash"},
                              std::pair{NID_subject_alt_name, altNames}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
  }
  ~Certificate() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  Certificate(const Certificate&) = delete;
  Certificate& operator=(const Certificate&) = delete;

  // Writes the certificate as a PEM file, as a bundle of authorities is kept.
  void WritePem(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
  }
};

// Serves HTTPS on 127.0.0.1 with one certificate, one connection at a time: each request gets
// `body`. Counts the handshakes that completed.
class TlsServer {
 public:
  TlsServer(const Certificate& certificate, std::string body) : body_(std::move(body)) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, certificate.cert);
    SSL_CTX_use_PrivateKey(ctx_, certificate.key);
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TlsServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
    SSL_CTX_free(ctx_);
  }

  std::string Url(const std::string& host, const std::string& path) const {
    return "https://" + host + ":" + std::to_string(port_) + path;
  }
  int Handshakes() const { return handshakes_; }
  int Requests() const { return requests_; }

 private:
  void Run() {
    // A client that refuses the certificate closes while the handshake writes: the write fails
    // instead of raising SIGPIPE (the signal stays pending on this thread, which ends with it).
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      timeval limit{5, 0};  // a client that stalls cannot hold the server for ever
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) {
        ++handshakes_;
        Serve(ssl);
      }
      SSL_free(ssl);
      ::close(fd);
      ERR_clear_error();
    }
  }
  void Serve(SSL* ssl) {
    std::string head;
    char chunk[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const int n = SSL_read(ssl, chunk, sizeof chunk);
      if (n <= 0) return;
      head.append(chunk, static_cast<size_t>(n));
    }
    ++requests_;
    const std::string answer = loopback::Response(body_);
    SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
    SSL_shutdown(ssl);
  }

  std::string body_;
  SSL_CTX* ctx_ = nullptr;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> handshakes_{0};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

#endif

TEST(HttpClientTest, HttpsTrustsOnlyVerifiedCertificates) {
#ifdef _WIN32
  GTEST_SKIP() << "the test's TLS server is OpenSSL's, which the Windows build does not have "
                  "(its curl speaks HTTPS through Schannel)";
#else
  const Certificate loopback("IP:127.0.0.1");
  // A folder of this run's own: other test runs on the machine write theirs at the same time.
  std::string pattern = testing::TempDir() + "https-trust-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string folder = pattern;
  const std::string caFile = folder + "/loopback-ca.pem";
  loopback.WritePem(caFile);
  TlsServer server(loopback, "安全的 1");
  std::string text = "stale";

  // A certificate no authority of the system's vouches for: refused before anything is sent.
  CHttpClient system;
  EXPECT_EQ(system.Fetch(server.Url("127.0.0.1", "/?m=game"), text), CHttpClient::kFailed);
  EXPECT_EQ(text, "");
  EXPECT_EQ(server.Requests(), 0);

  // Once its authority is trusted, the same server answers.
  CHttpClient trusting(net::HttpTimeouts{}, net::HttpTrust{caFile});
  EXPECT_EQ(trusting.Fetch(server.Url("127.0.0.1", "/?m=game"), text), CHttpClient::kOk);
  EXPECT_EQ(text, "安全的 1");
  EXPECT_EQ(server.Requests(), 1);

  // A trusted authority does not stand for a name the certificate lacks.
  CHttpClient byName(net::HttpTimeouts{}, net::HttpTrust{caFile});
  text = "stale";
  EXPECT_EQ(byName.Fetch(server.Url("localhost", "/?m=game"), text), CHttpClient::kFailed);
  EXPECT_EQ(text, "");
  EXPECT_EQ(server.Requests(), 1);

  // Nor does another certificate's authority stand for this one.
  const Certificate other("IP:127.0.0.1");
  const std::string otherFile = folder + "/other-ca.pem";
  other.WritePem(otherFile);
  CHttpClient wrongAuthority(net::HttpTimeouts{}, net::HttpTrust{otherFile});
  const int before = server.Requests();
  EXPECT_EQ(wrongAuthority.Fetch(server.Url("127.0.0.1", "/"), text), CHttpClient::kFailed);
  EXPECT_EQ(server.Requests(), before);
  std::filesystem::remove_all(folder);
#endif
}

}  // namespace
