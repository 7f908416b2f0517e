// Loopback figures for the HTTP and WebSocket clients: the time of one
// request on a new and on a kept connection (http and https) beside curl
// keep-alive (one curl process making the same requests) in the same run,
// requests per second, streamed body throughput, and WebSocket echo round
// trips and throughput. Usage: http_bench [seconds per figure, default 2]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/client.h"
#include "platform/http/testing/certs.h"
#include "platform/http/testing/server.h"
#include "platform/websocket/testing/ws_server.h"
#include "platform/websocket/websocket.h"

using namespace jovix;
using namespace jovix::platform;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

http::Client MakeClient() {
  http::ClientOptions o;
  o.proxy = http::ProxyConfig{};
  return *http::Client::Make(o);
}

struct Spread {
  double min_us = 0, median_us = 0;
};

// Takes the samples by value because it sorts them. The median is the element at size / 2, so 2000
// samples give index 1000, the upper of the two middle ones; an empty list gives zeros instead of
// reading front() of nothing.
Spread Of(std::vector<double> us) {
  if (us.empty()) return {};
  std::sort(us.begin(), us.end());
  return {us.front(), us[us.size() / 2]};
}

// Each of n sequential GETs, timed from the call to the end of the body.
Spread OneRequest(const http::Client& client, const std::string& url, int n, bool fresh) {
  auto u = *url::Parse(url);
  std::vector<double> us;
  // Runs n + 1 requests and keeps n samples: request 0 pays for the cold start and is dropped.
  // With fresh set, the Connection: close header asks for no reuse, so each sample includes
  // setting up a connection.
  for (int i = 0; i <= n; ++i) {
    http::Request req;
    req.url = u;
    if (fresh) req.headers.Set("Connection", "close");
    auto start = Clock::now();
    auto resp = client.Do(Context(), req);
    // The sample ends after the whole body is read, so this check is part of the timed interval.
    // One failure discards the samples gathered so far and yields a zero Spread.
    if (!resp.ok() || !resp->body.ReadAll(Context()).ok()) {
      std::printf("request failed: %s\n", resp.ok() ? "body" : resp.error().text().c_str());
      return {};
    }
    if (i > 0) us.push_back(Seconds(start) * 1e6);  // the first one warms up
  }
  return Of(us);
}

// The same n GETs made by one curl process, which keeps its connection;
// each transfer's own time as curl reports it.
Spread CurlKeepAlive(const std::string& url, int n, const std::string& ca_file) {
  std::string config = "/tmp/http_bench_curl_" + std::to_string(::getpid());
  {
    // The inner scope closes the stream, which flushes the config before curl opens it. It lists
    // the URL n + 1 times because the first transfer is dropped below, as in OneRequest.
    std::ofstream f(config);
    for (int i = 0; i <= n; ++i) f << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
  }
  std::string cmd = "curl -s --noproxy '*' -w '%{time_total}\\n' -K " + config;
  if (!ca_file.empty()) cmd += " --cacert " + ca_file;
  std::vector<double> us;
  // curl prints one time in seconds per transfer, so 0.000125 becomes 125 microseconds. Reading
  // stops at the end of the output or at the first text that isn't a number.
  if (FILE* p = ::popen(cmd.c_str(), "re")) {
    double t;
    bool first = true;
    while (std::fscanf(p, "%lf", &t) == 1) {
      if (!first) us.push_back(t * 1e6);
      first = false;
    }
    ::pclose(p);
  }
  std::remove(config.c_str());
  if (us.size() != static_cast<size_t>(n))
    std::printf("curl made %zu of %d requests\n", us.size(), n);
  return Of(us);
}

void OneRequestRows(int n) {
  auto certs = http::testing::TestCerts::Generate({"localhost"}, {"127.0.0.1"});
  std::string ca_file = "/tmp/http_bench_ca_" + std::to_string(::getpid()) + ".pem";
  // The temporary stream is destroyed at the end of this statement, so the PEM file is closed
  // before the first curl process reads it.
  std::ofstream(ca_file) << certs.ca_pem;
  auto serve = [](http::testing::Peer& p) {
    while (p.ReadRequest()) p.Respond(200, "ok");
  };
  http::testing::TestServer plain(serve);
  http::testing::TestServer tls(serve, &certs);
  http::ClientOptions o;
  o.proxy = http::ProxyConfig{};
  o.extra_ca_pem = certs.ca_pem;
  auto client = *http::Client::Make(o);
  std::printf("one GET, %d sequential, microseconds (min / median):\n", n);
  for (auto* server : {&plain, &tls}) {
    const char* scheme = server == &plain ? "http " : "https";
    Spread fresh = OneRequest(client, server->Url("/"), n, true);
    Spread kept = OneRequest(client, server->Url("/"), n, false);
    Spread curl = CurlKeepAlive(server->Url("/"), n, server == &tls ? ca_file : "");
    std::printf("  %s new connection  %8.1f / %8.1f\n", scheme, fresh.min_us, fresh.median_us);
    std::printf("  %s kept connection %8.1f / %8.1f\n", scheme, kept.min_us, kept.median_us);
    // A ratio below 1 means this client took less time than curl: medians of 60 and 80
    // microseconds print 0.75x.
    std::printf("  %s curl keep-alive %8.1f / %8.1f   kept/curl median %.2fx, min %.2fx\n", scheme,
                curl.min_us, curl.median_us, kept.median_us / curl.median_us,
                kept.min_us / curl.min_us);
  }
  std::remove(ca_file.c_str());
}

void Requests(double budget, int threads) {
  http::testing::TestServer server([](http::testing::Peer& p) {
    while (p.ReadRequest()) p.Respond(200, "ok");
  });
  auto client = MakeClient();
  auto u = *url::Parse(server.Url("/"));
  std::atomic<long> done{0}, failed{0};
  auto start = Clock::now();
  std::vector<std::thread> ts;
  for (int t = 0; t < threads; ++t) {
    ts.emplace_back([&] {
      // The cap is checked before a request and counted after it, so several threads can pass it
      // together: with four threads and done at 199999, the total can reach 200003.
      while (Seconds(start) < budget && done < 200000) {
        http::Request req;
        req.url = u;
        auto resp = client.Do(Context(), req);
        if (!resp.ok() || !resp->body.ReadAll(Context()).ok()) ++failed;
        ++done;
      }
    });
  }
  for (auto& t : ts) t.join();
  double s = Seconds(start);
  std::printf(
      "requests on kept connections, %d thread(s): %8.0f req/s (%ld requests, %ld failed)\n",
      threads, static_cast<double>(done) / s, done.load(), failed.load());
}

void StreamedBody(size_t total) {
  http::testing::TestServer server([total](http::testing::Peer& p) {
    if (!p.ReadRequest()) return;
    // The response is written by hand so that the body goes out block by block. Content-Length
    // must equal the bytes sent, so the last block is cut to total - sent; 512 MiB takes 2048
    // blocks of 256 KiB.
    p.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n");
    std::string block(256 * 1024, 'x');
    for (size_t sent = 0; sent < total; sent += block.size())
      if (!p.Write(std::string_view(block).substr(0, std::min(block.size(), total - sent)))) return;
  });
  auto client = MakeClient();
  http::Request req;
  req.url = *url::Parse(server.Url("/big"));
  auto start = Clock::now();
  auto resp = client.Do(Context(), req);
  if (!resp.ok()) {
    std::printf("streamed body: %s\n", resp.error().text().c_str());
    return;
  }
  std::vector<char> buf(64 * 1024);
  size_t got = 0;
  for (;;) {
    auto n = resp->body.Read(Context(), std::span<char>(buf.data(), buf.size()));
    // Zero marks the end of the body. A read error ends the loop as well, and the figure then
    // covers the bytes received until then.
    if (!n.ok() || *n == 0) break;
    got += *n;
  }
  double s = Seconds(start);
  std::printf("streamed body, 64 KiB reads: %8.1f MB/s (%zu MB)\n",
              static_cast<double>(got) / s / 1e6, got >> 20);
}

void WebSocketEcho(double budget) {
  websocket::testing::WsServer server;
  websocket::DialOptions o;
  o.client = MakeClient();
  o.read_limit = 1 << 20;
  auto c = websocket::Dial(Context(), server.Url("/echo"), o);
  if (!c.ok()) {
    std::printf("websocket: %s\n", c.error().text().c_str());
    return;
  }
  long trips = 0;
  auto start = Clock::now();
  while (Seconds(start) < budget && trips < 1000000) {
    if (!c->Write(Context(), websocket::MessageType::kBinary, "x").ok() || !c->Read(Context()).ok())
      break;
    ++trips;
  }
  std::printf("websocket 1-byte echo: %8.0f round trips/s\n",
              static_cast<double>(trips) / Seconds(start));

  std::string chunk(256 * 1024, 'y');
  size_t bytes = 0;
  start = Clock::now();
  // size_t{4} keeps the shift out of int, where 4 << 30 would overflow. The cap of 4 GiB is 16384
  // rounds of 256 KiB, and bytes counts one direction only.
  while (Seconds(start) < budget && bytes < (size_t{4} << 30)) {
    if (!c->Write(Context(), websocket::MessageType::kBinary, chunk).ok() ||
        !c->Read(Context()).ok())
      break;
    bytes += chunk.size();
  }
  std::printf("websocket 256 KiB echo (deflate %s): %8.1f MB/s each way\n",
              c->compression() ? "on" : "off", static_cast<double>(bytes) / Seconds(start) / 1e6);
  (void)c->Close(websocket::StatusNormalClosure, "");
}

}  // namespace

int main(int argc, char** argv) {
  double budget = argc > 1 ? std::atof(argv[1]) : 2.0;
  // Text that isn't a number gives 0 from atof and so falls back to 2, as does a value above 60.
  // The budget applies to each timed loop: two Requests runs and two echo loops, about 8 seconds
  // by default.
  if (budget <= 0 || budget > 60) budget = 2.0;
  OneRequestRows(2000);
  Requests(budget, 1);
  Requests(budget, 4);
  StreamedBody(size_t{512} << 20);
  WebSocketEcho(budget);
  return 0;
}
