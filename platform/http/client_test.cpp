/*
 * Runs the client against small in-process servers on loopback and checks both sides: the raw
 * bytes the server received and the response or error text the caller gets. EchoServer records
 * requests, RedirectServer scripts redirects through its paths, and StallServer leaves the client
 * blocked so that cancellation and deadlines can be tested. Server handlers share their records
 * with the test body, so those are guarded by a mutex or atomic. Clients mostly come from Plain(),
 * which ignores proxies set in the environment.
 */
#include "platform/http/client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>

#include <filesystem>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/http/status.h"
#include "platform/http/testing/server.h"

namespace jovix::platform::http {
namespace {

using testing::Peer;
using testing::TestServer;
namespace ctxns = platform::context;

url::URL U(const std::string& s) {
  auto u = url::Parse(s);
  EXPECT_TRUE(u.ok()) << s;
  return *u;
}

// The explicit empty ProxyConfig keeps a proxy set in the environment from catching the loopback
// requests. No extra CA is given, so these clients all use the shared transport.
Client Plain() {
  ClientOptions o;
  o.proxy = ProxyConfig{};
  auto c = Client::Make(o);
  EXPECT_TRUE(c.ok());
  return *c;
}

// Waits (bounded) until pred holds.
template <class F>
bool Eventually(F pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last check after the deadline, in case the condition became true during the final sleep.
  return pred();
}

// Answers every request with its raw head and body.
struct EchoServer {
  std::mutex m;
  std::vector<std::string> heads;
  std::vector<std::string> bodies;
  // Declared last, so it is built after and destroyed before the members its handler uses.
  TestServer server{[this](Peer& p) {
    // Serves request after request on one connection, so a kept connection can be reused.
    while (auto req = p.ReadRequest()) {
      {
        // Recorded before the answer is sent, so a test that has its response can rely on the
        // entry being there. The lock ends before the network write.
        std::lock_guard lk(m);
        heads.push_back(p.raw_head());
        bodies.push_back(req->body());
      }
      if (!p.Respond(200, req->body(), {{"X-Reply", "yes"}})) return;
    }
  }};
  std::string head(size_t i = 0) {
    std::lock_guard lk(m);
    // at() throws if fewer requests arrived, instead of reading past the end.
    return heads.at(i);
  }
};

TEST(HttpClient, SendsExactlyTheCallersHeaders) {
  EchoServer s;
  Request req;
  req.method = "POST";
  req.url = U(s.server.Url("/p?q=1"));
  req.headers.Add("Session-Token", "tok");
  // An empty value must still be sent as a header line, not left out.
  req.headers.Add("Authorization", "");
  req.headers.Add("x-lower", "v");
  req.body = "{}";
  auto resp = Plain().Do(Context(), req);
  ASSERT_TRUE(resp.ok()) << resp.error().text();
  std::string head = s.head();
  // Compares the whole head, so a header added by the client, a changed order or a changed letter
  // case would fail the test.
  EXPECT_EQ(head, "POST /p?q=1 HTTP/1.1\r\nHost: " + s.server.HostPort() +
                      "\r\nSession-Token: tok\r\nAuthorization: \r\nx-lower: v\r\n"
                      "Content-Length: 2\r\n\r\n");
  EXPECT_EQ(resp->Status(), "200 OK");
  // Lookup ignores case, unlike sending, which keeps the caller's spelling.
  EXPECT_EQ(resp->headers.Get("x-REPLY"), "yes");
  EXPECT_EQ(resp->content_length, 2);
  EXPECT_EQ(*resp->body.ReadAll(Context()), "{}");
}

// Line breaks or NUL in a value, or a name that is not a token, must stop the request. The NUL
// case passes its length, since a literal alone would end at the first zero byte. Messages show
// the name in quoted, escaped form and leave the value out.
TEST(HttpClient, RefusesControlCharactersInHeaders) {
  struct Case {
    std::string name, value, want;
  } cases[] = {
      {"X-A", "a\r\nInjected: 1", "invalid header field value for \"X-A\""},
      {"X-B", "a\nb", "invalid header field value for \"X-B\""},
      {"X-C", std::string("a\0b", 3), "invalid header field value for \"X-C\""},
      {"X D", "v", "invalid header field name \"X D\""},
      {"X\r\nE", "v", "invalid header field name \"X\\r\\nE\""},
      {"", "v", "invalid header field name \"\""},
  };
  EchoServer s;
  for (const auto& c : cases) {
    Request req;
    req.url = U(s.server.Url());
    req.headers.Add(c.name, c.value);
    auto resp = Plain().Do(Context(), req);
    ASSERT_FALSE(resp.ok()) << c.name;
    EXPECT_EQ(resp.error().text(), c.want);
  }
  // Validation comes before dialing, so the server must not have seen even a connection.
  EXPECT_EQ(s.server.connections(), 0);  // nothing was sent
}

// An in-memory body with switches for a known length and for replay, to reach each framing and
// redirect path.
class Source : public BodySource {
 public:
  Source(std::string data, bool known, bool replayable)
      : data_(std::move(data)), known_(known), replayable_(replayable) {}
  Result<size_t> Read(const Context&, std::span<char> buf) override {
    // Hands out at most 7 bytes per read, so the client has to loop: "hello world" arrives as 7
    // bytes, then 4, then 0 for the end.
    size_t n = std::min({buf.size(), data_.size() - pos_, size_t{7}});
    std::memcpy(buf.data(), data_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  std::optional<uint64_t> Length() const override {
    return known_ ? std::optional<uint64_t>(data_.size()) : std::nullopt;
  }
  std::unique_ptr<BodySource> Reopen() const override {
    if (!replayable_) return nullptr;
    // The copy starts with pos_ at 0, so it delivers the whole body even if this source was
    // already read.
    return std::make_unique<Source>(data_, known_, replayable_);
  }

 private:
  std::string data_;
  size_t pos_ = 0;
  bool known_, replayable_;
};

// Checks which framing header each method and kind of body produces, and that the server decodes
// the same payload.
TEST(HttpClient, EachMethodWithAndWithoutBody) {
  struct Case {
    std::string method;
    int body;             // 0 none, 1 bytes, 2 stream with length, 3 stream without length
    std::string framing;  // expected framing header line or ""
  } cases[] = {
      {"GET", 0, ""},
      {"DELETE", 0, ""},
      {"POST", 0, "Content-Length: 0"},
      {"PUT", 0, "Content-Length: 0"},
      {"PATCH", 0, "Content-Length: 0"},
      {"POST", 1, "Content-Length: 11"},
      {"PUT", 2, "Content-Length: 11"},
      {"PATCH", 3, "Transfer-Encoding: chunked"},
      {"DELETE", 1, "Content-Length: 11"},
      {"GET", 3, "Transfer-Encoding: chunked"},
      {"OPTIONS", 0, ""},
  };
  for (const auto& c : cases) {
    // A new server for each case makes entry 0 the request of this case.
    EchoServer s;
    Request req;
    req.method = c.method;
    req.url = U(s.server.Url("/m"));
    std::string payload = "hello world";
    if (c.body == 1) req.body = payload;
    if (c.body >= 2) req.body_stream = std::make_shared<Source>(payload, c.body == 2, false);
    auto resp = Plain().Do(Context(), req);
    ASSERT_TRUE(resp.ok()) << c.method << ": " << resp.error().text();
    std::string head = s.head();
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(head.rfind(c.method + " /m HTTP/1.1\r\n", 0), 0u) << head;
    // Cases with an empty framing string must carry neither header.
    EXPECT_EQ(head.find("Content-Length") != std::string::npos ||
                  head.find("Transfer-Encoding") != std::string::npos,
              !c.framing.empty())
        << head;
    if (!c.framing.empty()) {
      EXPECT_NE(head.find(c.framing + "\r\n"), std::string::npos) << head;
    }
    // Taken after s.head(), which locks the same mutex; the other order would deadlock.
    std::lock_guard lk(s.m);
    EXPECT_EQ(s.bodies.at(0), c.body ? payload : "") << c.method;
  }
}

TEST(HttpClient, HeadResponseHasNoBody) {
  TestServer s([](Peer& p) {
    // Announces 1234 bytes but sends none. The client must report the length and still treat the
    // body as complete rather than wait for it.
    if (p.ReadRequest()) p.Write("HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n");
  });
  Request req;
  req.method = "HEAD";
  req.url = U(s.Url());
  auto resp = Plain().Do(Context(), req);
  ASSERT_TRUE(resp.ok()) << resp.error().text();
  EXPECT_EQ(resp->content_length, 1234);
  EXPECT_EQ(*resp->body.ReadAll(Context()), "");
}

TEST(HttpClient, ReadsEveryBodyFramingAndSkipsInterimAnswers) {
  TestServer s([](Peer& p) {
    auto req = p.ReadRequest();
    if (!req) return;
    if (req->target() == "/chunked") {
      p.Write(
          "HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n"
          "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
    } else if (req->target() == "/interim") {
      // Both heads go out in one write, so the bytes after the interim answer must survive in the
      // connection's buffer for the second parse.
      p.Write("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok");
    } else if (req->target() == "/close") {
      // With neither length nor chunking, the body ends when the connection does, and that close
      // is not an error.
      p.Write("HTTP/1.1 418 Custom Reason\r\n\r\nuntil the end");
    } else {
      p.Write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort");  // truncated
    }
  });
  auto get = [&](const std::string& path) {
    Request req;
    req.url = U(s.Url(path));
    return Plain().Do(Context(), req);
  };
  auto r1 = get("/chunked");
  ASSERT_TRUE(r1.ok());
  EXPECT_EQ(r1->Status(), "404 Not Found");
  // A chunked answer has no length known in advance.
  EXPECT_EQ(r1->content_length, -1);
  EXPECT_EQ(*r1->body.ReadAll(Context()), "hello world");
  auto r2 = get("/close");
  ASSERT_TRUE(r2.ok());
  EXPECT_EQ(r2->Status(), "418 Custom Reason");
  EXPECT_EQ(*r2->body.ReadAll(Context()), "until the end");
  auto interim = get("/interim");
  ASSERT_TRUE(interim.ok()) << interim.error().text();
  EXPECT_EQ(interim->status_code, 201);
  EXPECT_EQ(*interim->body.ReadAll(Context()), "ok");
  auto r3 = get("/short");
  // The head is intact, so the request itself succeeds; the missing 5 of 10 bytes show up when the
  // body is read.
  ASSERT_TRUE(r3.ok());
  auto all = r3->body.ReadAll(Context());
  ASSERT_FALSE(all.ok());
  // ReadAll returns the error alone, without the "short" it had already received.
  EXPECT_EQ(all.error().text(), "unexpected EOF");
}

TEST(HttpClient, ReadAllStopsAtTheLimit) {
  TestServer s([](Peer& p) {
    if (p.ReadRequest()) p.Respond(500, std::string(10000, 'e'));
  });
  Request req;
  req.url = U(s.Url());
  auto resp = Plain().Do(Context(), req);
  ASSERT_TRUE(resp.ok());
  // The status is 500, but the body reads like any other: 4096 of the 10000 bytes, with no error
  // for the rest.
  auto body = resp->body.ReadAll(Context(), 4096);
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(body->size(), 4096u);
}

// Shows that an unread body holds the server back instead of piling up in the client, and that the
// data is intact once reading resumes.
TEST(HttpClient, StreamsALargeBodyWithBackPressure) {
  constexpr size_t kTotal = 50u << 20;
  std::atomic<size_t> written{0};
  TestServer s([&](Peer& p) {
    if (!p.ReadRequest()) return;
    p.Write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    std::string block(64 * 1024, '\0');
    for (size_t off = 0; off < kTotal; off += block.size()) {
      // Each byte depends on its offset in the whole body. 65536 is not a multiple of 251 (the
      // remainder is 25), so a lost or repeated block shifts the pattern and is noticed.
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((off + i) % 251);
      // The size line is hexadecimal: 10000 is 65536, the block size. 800 such blocks make up the
      // 50 MiB.
      if (!p.Write("10000\r\n" + block + "\r\n")) return;
      written += block.size();
    }
    p.Write("0\r\n\r\n");
  });
  Request req;
  req.url = U(s.Url("/big"));
  auto resp = Plain().Do(Context(), req);
  ASSERT_TRUE(resp.ok());
  // A window much smaller than a block makes reads end in the middle of chunks.
  char buf[1000];
  auto first = resp->body.Read(Context(), std::span<char>(buf, sizeof buf));
  ASSERT_TRUE(first.ok());
  // While the reader pauses, the server gets stuck once the socket buffers
  // and the client's small window are full.
  size_t last = 0;
  int stable = 0;
  // Ten equal samples in a row, 20 ms apart, count as stuck; the wait ends after 200 samples,
  // about 4 seconds, in any case.
  for (int i = 0; i < 200 && stable < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    size_t now = written.load();
    stable = now == last ? stable + 1 : 0;
    last = now;
  }
  // The bound is far below the 50 MiB total but leaves ample room for the system's socket buffers.
  EXPECT_LT(written.load(), size_t{16} << 20);
  size_t total = *first;
  bool pattern_ok = true;
  for (size_t i = 0; i < *first; ++i) pattern_ok &= buf[i] == static_cast<char>(i % 251);
  for (;;) {
    auto n = resp->body.Read(Context(), std::span<char>(buf, sizeof buf));
    ASSERT_TRUE(n.ok()) << n.error().text();
    if (*n == 0) break;
    // total is the offset of this window's first byte, so the check continues the pattern across
    // reads.
    for (size_t i = 0; i < *n; ++i) pattern_ok &= buf[i] == static_cast<char>((total + i) % 251);
    total += *n;
  }
  EXPECT_EQ(total, kTotal);
  EXPECT_TRUE(pattern_ok);
}

// Redirects: /r/<code>/<path> answers <code> with Location <path>; every
// other path echoes method, credentials and body.
struct RedirectServer {
  std::mutex m;
  std::vector<std::string> seen;  // "METHOD target body" of each echoed request
  std::string location_base;      // prefix of Location values
  // Comes after the members Serve uses, so they exist before the first request and outlive the
  // server.
  TestServer server;
  explicit RedirectServer(const testing::TestCerts* certs = nullptr)
      : server([this](Peer& p) { Serve(p); }, certs) {}
  void Serve(Peer& p) {
    while (auto req = p.ReadRequest()) {
      std::string target(req->target());
      if (target.rfind("/r/", 0) == 0) {
        // For "/r/302/x" the code is "302" and the rest is "/x". An empty location_base leaves the
        // Location relative; a server's base URL in front makes it absolute.
        std::string code = target.substr(3, 3);
        std::string loc;
        {
          std::lock_guard lk(m);
          loc = location_base + target.substr(6);
        }
        p.Respond(std::stoi(code), "", {{"Location", loc}});
        continue;
      }
      if (target.rfind("/hop/", 0) == 0) {
        // Counts down: "/hop/2" leads to "/hop/1", then "/hop/0", which answers "landed".
        int n = std::stoi(target.substr(5));
        if (n > 0) p.Respond(302, "", {{"Location", "/hop/" + std::to_string(n - 1)}});
        else p.Respond(200, "landed");
        continue;
      }
      // A missing header reads as an empty string, so dropped credentials show up as "tok= auth=".
      std::string line = std::string(req->method_string()) + " " + target +
                         " tok=" + std::string((*req)["Session-Token"]) +
                         " auth=" + std::string((*req)["Authorization"]) +
                         " keep=" + std::string((*req)["X-Keep"]) + " body=" + req->body();
      {
        std::lock_guard lk(m);
        seen.push_back(line);
      }
      p.Respond(200, line);
    }
  }
};

Request Credentialed(const std::string& method, const std::string& u) {
  Request r;
  r.method = method;
  r.url = U(u);
  r.headers.Add("Session-Token", "secret");
  r.headers.Add("Authorization", "Bearer x");
  // A plain header beside the credentials, to show that a redirect drops those and not everything.
  r.headers.Add("X-Keep", "k");
  return r;
}

// 301, 302 and 303 drop the body and turn methods other than HEAD into GET; 307 and 308 keep both.
// A one-shot stream cannot be sent again, so its 308 comes back to the caller.
TEST(HttpClient, RedirectMethodAndBodyRules) {
  RedirectServer s;
  struct Case {
    std::string method;
    int code;
    int body;  // 0 none, 1 bytes, 2 replayable stream, 3 one-shot stream
    int want_status;
    std::string want;  // what the final server saw, "" when not followed
  } cases[] = {
      {"GET", 301, 0, 200, "GET /t tok=secret auth=Bearer x keep=k body="},
      {"POST", 301, 1, 200, "GET /t tok=secret auth=Bearer x keep=k body="},
      {"POST", 302, 1, 200, "GET /t tok=secret auth=Bearer x keep=k body="},
      {"PUT", 303, 1, 200, "GET /t tok=secret auth=Bearer x keep=k body="},
      {"HEAD", 303, 0, 200, ""},
      {"POST", 307, 1, 200, "POST /t tok=secret auth=Bearer x keep=k body=payload"},
      {"PUT", 308, 2, 200, "PUT /t tok=secret auth=Bearer x keep=k body=payload"},
      {"PUT", 308, 3, 308, ""},
      {"DELETE", 307, 0, 200, "DELETE /t tok=secret auth=Bearer x keep=k body="},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard lk(s.m);
      // The server is shared by all cases, so the entries of the previous one are cleared.
      s.seen.clear();
    }
    Request req = Credentialed(c.method, s.server.Url("/r/" + std::to_string(c.code) + "/t"));
    if (c.body == 1) req.body = "payload";
    // Both streams have a known length; they differ only in whether Reopen gives a new source.
    if (c.body >= 2) req.body_stream = std::make_shared<Source>("payload", true, c.body == 2);
    auto resp = Plain().Do(Context(), req);
    ASSERT_TRUE(resp.ok()) << resp.error().text();
    EXPECT_EQ(resp->status_code, c.want_status) << c.method << " " << c.code;
    std::lock_guard lk(s.m);
    // An empty want means the redirect was not followed, except for HEAD: that one is followed,
    // and only its status is checked.
    if (c.want.empty()) {
      if (c.method != "HEAD") {
        EXPECT_TRUE(s.seen.empty());
      }
    } else {
      ASSERT_EQ(s.seen.size(), 1u) << c.method << " " << c.code;
      EXPECT_EQ(s.seen[0], c.want);
    }
  }
}

TEST(HttpClient, RedirectLeavingTheOriginDropsCredentials) {
  // Both servers run on the same machine, so their origins differ by port.
  RedirectServer a, b;
  // Same origin: kept. Other port: dropped. Back to the first origin: kept.
  a.location_base = "";
  auto same = Plain().Do(Context(), Credentialed("GET", a.server.Url("/r/302/x")));
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(*same->body.ReadAll(Context()), "GET /x tok=secret auth=Bearer x keep=k body=");

  a.location_base = b.server.Url("");
  auto other = Plain().Do(Context(), Credentialed("GET", a.server.Url("/r/307/y")));
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(*other->body.ReadAll(Context()), "GET /y tok= auth= keep=k body=");

  // https to http on the same host name.
  auto certs = testing::TestCerts::Generate({"localhost"}, {"127.0.0.1"});
  RedirectServer tls(&certs);
  tls.location_base = b.server.Url("");
  ClientOptions o;
  o.proxy = ProxyConfig{};
  // The generated CA gives this client a transport of its own, which is needed to accept the test
  // certificate.
  o.extra_ca_pem = certs.ca_pem;
  auto client = Client::Make(o);
  ASSERT_TRUE(client.ok());
  // Going from https to http changes the scheme, which alone makes a different origin.
  auto down = client->Do(Context(), Credentialed("GET", tls.server.Url("/r/302/z")));
  ASSERT_TRUE(down.ok()) << down.error().text();
  EXPECT_EQ(*down->body.ReadAll(Context()), "GET /z tok= auth= keep=k body=");
}

TEST(HttpClient, FollowsAtMostTenRedirects) {
  RedirectServer s;
  Request ok;
  // Nine redirects, then "/hop/0" answers the tenth request: the longest chain that still
  // succeeds.
  ok.url = U(s.server.Url("/hop/9"));
  auto resp = Plain().Do(Context(), ok);
  ASSERT_TRUE(resp.ok()) << resp.error().text();
  EXPECT_EQ(*resp->body.ReadAll(Context()), "landed");

  Request too_many;
  // The tenth request is "/hop/1", whose answer is again a redirect, so the client gives up.
  too_many.url = U(s.server.Url("/hop/10"));
  auto err = Plain().Do(Context(), too_many);
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.error().text(), "stopped after 10 redirects");
}

TEST(HttpClient, SocketsAreCloseOnExec) {
  testing::TestServer s([&](Peer& p) {
    if (p.ReadRequest()) p.Respond(200);
  });
  Request req;
  req.url = U(s.Url());
  auto resp = Plain().Do(Context(), req);
  ASSERT_TRUE(resp.ok());
  // Every descriptor of this process that is a socket to the server's port
  // must carry FD_CLOEXEC.
  int found = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = std::stoi(e.path().filename().string());
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    // Fails for descriptors that are not connected sockets, such as files and the server's
    // listening socket, and so skips them.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
    if (peer.ss_family != AF_INET) continue;
    // Matches on the remote port, which picks the client's end; the server's end of the same
    // connection has the client's port as its peer.
    if (ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port) != s.port()) continue;
    ++found;
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "fd " << fd;
  }
  // Without this count the test would pass even if the loop matched no descriptor.
  EXPECT_EQ(found, 1);
}

TEST(HttpClient, ConnectionRefusedNamesTheAddress) {
  uint16_t port;
  {
    // Destroying the server at the end of the block frees a port that was in use a moment ago, so
    // a connection there is refused.
    TestServer gone([](Peer&) {});
    port = gone.port();
  }
  Request req;
  req.url = U("http://127.0.0.1:" + std::to_string(port) + "/");
  auto resp = Plain().Do(Context(), req);
  ASSERT_FALSE(resp.ok());
  EXPECT_EQ(resp.error().text(),
            "dial tcp 127.0.0.1:" + std::to_string(port) + ": connect: connection refused");

  // The scheme is checked before dialing, so nothing needs to listen for ftp.
  req.url = U("ftp://127.0.0.1/");
  EXPECT_EQ(Plain().Do(Context(), req).error().text(), "unsupported protocol scheme \"ftp\"");
}

// A server that takes the request and then says nothing (or only part of
// the body) until the test ends.
struct StallServer {
  std::atomic<bool> got{false};
  ctxns::CancelFunc stop;
  Context stop_ctx;
  // Declared before server, so it is set before a handler can read it.
  bool send_head;
  TestServer server;
  explicit StallServer(bool head)
      : send_head(head), server([this](Peer& p) {
          if (!p.ReadRequest()) return;
          // 4 of the promised 100 bytes: the first body read succeeds and the next one blocks.
          if (send_head) p.Write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
          got = true;
          char c;
          p.ReadSome(&c, 1);  // until the client goes away
        }) {}
};

TEST(HttpClient, CancelFromAnotherThreadEndsABlockedHeaderRead) {
  StallServer s(false);
  auto [ctx, cancel] = ctxns::WithCancel(Context());
  std::thread t([&, cancel = cancel] {
    // Waits until the server has the request, so the cancel hits the header read and the error
    // names that step, not the dial or the write.
    Eventually([&] { return s.got.load(); });
    cancel();
  });
  Request req;
  req.url = U(s.server.Url());
  auto resp = Plain().Do(ctx, req);
  // Joined before the first ASSERT, which returns from the test on failure; destroying a thread
  // that is still joinable would terminate the process.
  t.join();
  ASSERT_FALSE(resp.ok());
  EXPECT_TRUE(errors::Is(resp.error(), ctxns::Canceled));
  EXPECT_EQ(resp.error().text(),
            "read response headers from " + s.server.HostPort() + ": context canceled");
}

TEST(HttpClient, CancelFromAnotherThreadEndsABlockedBodyRead) {
  StallServer s(true);
  Request req;
  req.url = U(s.server.Url());
  auto resp = Plain().Do(Context(), req);
  ASSERT_TRUE(resp.ok());
  char buf[100];
  auto n = resp->body.Read(Context(), std::span<char>(buf, sizeof buf));
  ASSERT_TRUE(n.ok());
  // Uses up all the server sends, so the next read has to wait on the socket.
  EXPECT_EQ(std::string(buf, *n), "part");
  auto [ctx, cancel] = ctxns::WithCancel(Context());
  std::thread t([cancel = cancel] {
    // Gives the main thread time to enter the blocking read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel();
  });
  auto blocked = resp->body.Read(ctx, std::span<char>(buf, sizeof buf));
  t.join();
  ASSERT_FALSE(blocked.ok());
  EXPECT_TRUE(errors::Is(blocked.error(), ctxns::Canceled));
  // The connection is closed: later reads fail at once.
  EXPECT_FALSE(resp->body.Read(Context(), std::span<char>(buf, sizeof buf)).ok());
}

TEST(HttpClient, DeadlineEndsTheWait) {
  StallServer s(false);
  // The server never answers, so the timeout is what ends the call; the error must be
  // DeadlineExceeded, not Canceled.
  auto [ctx, cancel] = ctxns::WithTimeout(Context(), std::chrono::milliseconds(100));
  Request req;
  req.url = U(s.server.Url());
  auto resp = Plain().Do(ctx, req);
  ASSERT_FALSE(resp.ok());
  EXPECT_TRUE(errors::Is(resp.error(), ctxns::DeadlineExceeded));
}

TEST(HttpStatus, StandardReasonPhrases) {
  EXPECT_EQ(StatusText(404), "Not Found");
  EXPECT_EQ(StatusText(200), "OK");
  // A code without a standard phrase gives an empty string.
  EXPECT_EQ(StatusText(599), "");
}

}  // namespace
}  // namespace jovix::platform::http
