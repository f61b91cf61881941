// The HTTP client against a raw loopback server that records each request head as it arrived.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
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

}  // namespace
