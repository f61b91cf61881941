// One Fetch of the HTTP client on loopback, next to its baseline: a bare libcurl GET of the same
// address from the same server with one reused easy handle (the least a libcurl client can do).
// The server is a raw loopback server answering "1", as the portal answers a heartbeat. Run them
// interleaved and repeated on a shared machine:
// build/bench/mrvq_bench --benchmark_filter='Http|Curl' --benchmark_repetitions=12
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>

#include "net/CHttpClient.h"
#include "tests/support/LoopbackServer.h"

namespace {

loopback::Server& Portal() {
  static loopback::Server server([](const std::string&) { return loopback::Response("1"); });
  return server;
}

std::string Url() {
  return Portal().Url("/?m=game&c=heartbeat&userid=42&g_id=317&f_id=3&type=cs");
}

void BM_HttpClientFetch(benchmark::State& state) {
  const std::string url = Url();
  net::CHttpClient client;
  std::string text;
  for (auto _ : state) {
    if (client.Fetch(url, text) != net::CHttpClient::kOk || text != "1") {
      state.SkipWithError("fetch failed");
      break;
    }
  }
}
BENCHMARK(BM_HttpClientFetch)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

size_t Append(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The measured loop of the baselines: one GET on the reused handle per iteration.
void RunGets(benchmark::State& state, CURL* easy, std::string& body) {
  for (auto _ : state) {
    body.clear();
    if (curl_easy_perform(easy) != CURLE_OK || body != "1") {
      state.SkipWithError("GET failed");
      break;
    }
  }
}

void BM_Baseline_BareCurlGet(benchmark::State& state) {
  const std::string url = Url();
  CURL* easy = curl_easy_init();
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  RunGets(state, easy, body);
  curl_easy_cleanup(easy);
}
BENCHMARK(BM_Baseline_BareCurlGet)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The same bare GET with the request the portal expects (user agent, the three header lines,
// http/https only, redirects, time-outs): what the request shape itself costs, apart from the
// client around it.
void BM_Baseline_BareCurlGetSameRequest(benchmark::State& state) {
  const std::string url = Url();
  CURL* easy = curl_easy_init();
  std::string body;
  curl_slist* headers = nullptr;
  for (const char* line : {"Accept: *,*/*", "Accept-Language: zh-cn",
                           "Content-Type: application/x-www-form-urlencoded"}) {
    headers = curl_slist_append(headers, line);
  }
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, net::CHttpClient::kUserAgent);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 30000L);
  RunGets(state, easy, body);
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
}
BENCHMARK(BM_Baseline_BareCurlGetSameRequest)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
