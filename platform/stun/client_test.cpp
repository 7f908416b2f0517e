/*
 * Runs the client against small loopback servers, mostly a FakeServer whose handler gets each
 * request with a running count from 1 and returns the bytes to send back. An empty vector means no
 * answer, which is how the tests provoke retransmission. Handlers run on the server's thread, so
 * the counters they share with a test body are atomic. Besides results and error texts, the tests
 * check how many requests the server saw, since that shows whether the client resent, answered a
 * challenge or gave up.
 */
#include "platform/stun/client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "platform/stun/testing/udp_server.h"

namespace jovix::platform::stun {
namespace {

using namespace std::chrono_literals;

using FakeServer = testing::UdpServer;

// Copies method and transaction ID from the request, because Transact skips answers in which
// either differs.
std::vector<uint8_t> BindingSuccess(const Message& req) {
  Message r(req.method(), Class::Success, req.id());
  r.AddXorAddress(attr::XorMappedAddress, Address{"203.0.113.9", 4321});
  r.AddFingerprint();
  return r.Encode();
}

// Splits the code into hundreds and rest as ERROR-CODE carries it: 438 becomes the bytes 4 and 38
// after two zero bytes. The callback can append further attributes before encoding.
std::vector<uint8_t> ErrorAnswer(const Message& req, int code, const std::string& reason,
                                 std::function<void(Message&)> more = {}) {
  Message r(req.method(), Class::Error, req.id());
  std::vector<uint8_t> v{0, 0, uint8_t(code / 100), uint8_t(code % 100)};
  v.insert(v.end(), reason.begin(), reason.end());
  r.Add(attr::ErrorCode, v);
  if (more) more(r);
  return r.Encode();
}

ClientConfig Cfg(std::chrono::milliseconds rto, std::string user = "", std::string pass = "") {
  ClientConfig c;
  c.Username = std::move(user);
  c.Password = std::move(pass);
  c.RTO = rto;
  return c;
}

std::unique_ptr<Transport> Udp(uint16_t port) {
  auto t = DialUDP(Context(), "127.0.0.1", port);
  EXPECT_TRUE(t.ok());
  return std::move(*t);
}

// Requests 1 and 2 get no answer, so the client waits 20 ms, then 40 ms, and the third send
// succeeds.
TEST(StunClient, BindingRetransmitsUntilAnswered) {
  FakeServer srv(
      [](const Message& m, int n) { return n < 3 ? std::vector<uint8_t>{} : BindingSuccess(m); });
  auto t = Udp(srv.port());
  Client c(*t, Cfg(20ms));
  auto a = c.Binding(Context());
  ASSERT_TRUE(a.ok()) << a.error().text();
  EXPECT_EQ(a->String(), "203.0.113.9:4321");
  EXPECT_EQ(srv.requests(), 3);
}

// The seven waits are 10, 20, 40 and four times 80 ms, 390 ms together; the limit of 5 s leaves
// room for a loaded machine.
TEST(StunClient, SilentServerFailsWithRetransmissionsFailedInBoundedTime) {
  FakeServer srv([](const Message&, int) { return std::vector<uint8_t>{}; });
  auto t = Udp(srv.port());
  Client c(*t, Cfg(10ms));
  auto start = std::chrono::steady_clock::now();
  auto a = c.Binding(Context());
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(a.ok());
  EXPECT_NE(a.error().text().find("retransmissions failed"), std::string::npos) << a.error().text();
  EXPECT_EQ(srv.requests(), kMaxAttempts);
  EXPECT_LT(took, 5s);
  EXPECT_EQ(c.RequestTimeout(), 390ms);
}

// The first bogus answer has the right transaction ID but comes from another port, the second has
// the right source and another ID. Neither may end the wait, so the client resends after 20 ms and
// takes the answer to request 2.
TEST(StunClient, AnswersFromElsewhereOrForOtherTransactionsAreIgnored) {
  // Set after the server thread starts, which reads it.
  std::atomic<FakeServer*> self{nullptr};
  FakeServer srv([&](const Message& m, int n) {
    if (n == 1) {
      // An answer from another port, then one for another transaction.
      Message forged(m.method(), Class::Success, m.id());
      forged.AddXorAddress(attr::XorMappedAddress, Address{"198.51.100.1", 1});
      self.load()->SendFromElsewhere(forged.Encode());
      Message stale(m.method(), Class::Success, TransactionID{1, 2, 3});
      stale.AddXorAddress(attr::XorMappedAddress, Address{"198.51.100.2", 2});
      return stale.Encode();
    }
    return BindingSuccess(m);
  });
  self = &srv;
  auto t = Udp(srv.port());
  Client c(*t, Cfg(20ms));
  auto a = c.Binding(Context());
  ASSERT_TRUE(a.ok()) << a.error().text();
  EXPECT_EQ(a->String(), "203.0.113.9:4321");
  EXPECT_EQ(srv.requests(), 2);
}

// Code 400 is no challenge, so Allocate gives up after one request although it has credentials;
// its text gains a prefix that Binding does not add.
TEST(StunClient, ErrorAnswersCarryTheirCode) {
  FakeServer srv([](const Message& m, int) { return ErrorAnswer(m, 400, "Bad Request"); });
  auto t = Udp(srv.port());
  Client c(*t, Cfg(20ms, "u", "p"));
  auto b = c.Binding(Context());
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().text(), "error 400: Bad Request");
  auto a = c.Allocate(Context());
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().text(), "allocate: error 400: Bad Request");
}

// A TURN server with long-term credentials that asks for authentication,
// then declares the nonce stale once, then allocates; it checks integrity.
TEST(StunClient, AllocationAuthenticatesAndRenewsAStaleNonce) {
  // Derived from the same three strings the client ends up with: user and password from its
  // config, realm from the 401.
  const auto key = LongTermKey("alice", "example.org", "secret");
  std::atomic<int> stale_sent{0}, released{0};
  std::string bad;
  FakeServer srv([&](const Message& m, int) -> std::vector<uint8_t> {
    if (!m.Find(attr::MessageIntegrity)) {
      return ErrorAnswer(m, 401, "Unauthorized", [](Message& r) {
        r.AddString(attr::Realm, "example.org");
        r.AddString(attr::Nonce, "nonce-1");
      });
    }
    if (!m.CheckIntegrity(key) || m.GetString(attr::Username) != "alice") bad = "integrity";
    if (m.GetString(attr::Nonce) == "nonce-1" && stale_sent++ == 0) {
      // No realm comes with this 438, so the client keeps its realm and key and changes just the
      // nonce.
      return ErrorAnswer(m, 438, "Stale Nonce",
                         [](Message& r) { r.AddString(attr::Nonce, "nonce-2"); });
    }
    Message r(m.method(), Class::Success, m.id());
    if (m.method() == Method::Allocate) {
      r.AddXorAddress(attr::XorRelayedAddress, Address{"192.0.2.7", 50000});
      r.AddXorAddress(attr::XorMappedAddress, Address{"203.0.113.9", 4321});
      r.AddUint32(attr::Lifetime, 600);
    } else if (m.method() == Method::Refresh && m.GetUint32(attr::Lifetime) == 0u) {
      ++released;
    }
    r.AddIntegrity(key);
    r.AddFingerprint();
    return r.Encode();
  });
  auto t = Udp(srv.port());
  Client c(*t, Cfg(50ms, "alice", "secret"));
  auto a = c.Allocate(Context());
  ASSERT_TRUE(a.ok()) << a.error().text();
  EXPECT_EQ(a->Relayed.String(), "192.0.2.7:50000");
  EXPECT_EQ(a->Mapped.String(), "203.0.113.9:4321");
  EXPECT_EQ(a->Lifetime, 600s);
  EXPECT_TRUE(c.Release(Context()).ok());
  EXPECT_EQ(released, 1);
  EXPECT_EQ(bad, "");
  // Release signs with the stored key and nonce-2 right away, so it adds one request and no new
  // challenge.
  EXPECT_EQ(srv.requests(), 4);  // unauthenticated, stale, allocated, released
}

// The success answer carries a well-formed MESSAGE-INTEGRITY made with another key, so the client
// must report an error instead of the relayed address.
TEST(StunClient, AnswerWithWrongIntegrityIsRefused) {
  FakeServer srv([](const Message& m, int) -> std::vector<uint8_t> {
    if (!m.Find(attr::MessageIntegrity)) {
      return ErrorAnswer(m, 401, "Unauthorized", [](Message& r) {
        r.AddString(attr::Realm, "r");
        r.AddString(attr::Nonce, "n");
      });
    }
    Message r(m.method(), Class::Success, m.id());
    r.AddXorAddress(attr::XorRelayedAddress, Address{"192.0.2.7", 1});
    auto wrong = LongTermKey("someone", "r", "else");
    r.AddIntegrity(wrong);
    return r.Encode();
  });
  auto t = Udp(srv.port());
  Client c(*t, Cfg(50ms, "u", "p"));
  auto a = c.Allocate(Context());
  ASSERT_FALSE(a.ok());
  EXPECT_NE(a.error().text().find("MESSAGE-INTEGRITY"), std::string::npos) << a.error().text();
}

// The first 401 makes the client set a key and retry; the second arrives with a key in place and
// ends the loop, hence two requests. Comparing the whole text also shows that the password is not
// in it.
TEST(StunClient, RepeatedUnauthorizedEndsWithTheErrorAndHidesThePassword) {
  FakeServer srv([](const Message& m, int) {
    return ErrorAnswer(m, 401, "Unauthorized", [](Message& r) {
      r.AddString(attr::Realm, "r");
      r.AddString(attr::Nonce, "n");
    });
  });
  auto t = Udp(srv.port());
  Client c(*t, Cfg(50ms, "u", "hunter2"));
  auto a = c.Allocate(Context());
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().text(), "allocate: error 401: Unauthorized");
  EXPECT_EQ(srv.requests(), 2);
}

TEST(StunClient, CancellationEndsTheWait) {
  // Cancelled once the request is out; the retransmission timer is far
  // longer than any load can stretch the test, so only the cancel ends it.
  std::promise<void> asked;
  FakeServer srv([&](const Message&, int n) {
    // A promise accepts one value; setting it again on a resend would throw.
    if (n == 1) asked.set_value();
    return std::vector<uint8_t>{};
  });
  auto t = Udp(srv.port());
  Client c(*t, Cfg(60s));
  auto [ctx, cancel] = context::WithCancel(Context());
  std::jthread canceller([&] {
    asked.get_future().wait();
    cancel();
  });
  auto start = std::chrono::steady_clock::now();
  auto a = c.Binding(ctx);
  ASSERT_FALSE(a.ok());
  EXPECT_TRUE(a.error().same(context::Canceled)) << a.error().text();
  EXPECT_EQ(srv.requests(), 1);
  // Half the first wait of 60 s, so passing means the cancel ended it and not the timer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

// Over TCP a reply that is not STUN ends the request with an error.
TEST(StunClient, GarbageOnAStreamIsAnError) {
  int l = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back for the dial below.
  ASSERT_EQ(::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::listen(l, 1);
  socklen_t len = sizeof a;
  ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
  std::jthread server([l] {
    int c = ::accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
    uint8_t buf[64];
    [[maybe_unused]] auto n = ::recv(c, buf, sizeof buf, 0);
    // Starts with 'H', 0x48, whose top two bits are 01 where a STUN header needs 00.
    const char reply[] = "HTTP/1.1 400 Bad Request\r\n\r\n";
    [[maybe_unused]] auto w = ::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
    ::recv(c, buf, sizeof buf, 0);  // until the client hangs up
    ::close(c);
  });
  auto t = DialTCP(Context(), "127.0.0.1", ntohs(a.sin_port));
  ASSERT_TRUE(t.ok()) << t.error().text();
  {
    // The inner scope ends the client before the transport it refers to is destroyed.
    Client c(**t, Cfg(20ms));
    auto r = c.Binding(Context());
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().text().find("not a STUN message"), std::string::npos) << r.error().text();
  }
  // Must come before the join: the server thread stays in its second recv until this connection
  // closes.
  t->reset();
  server.join();
  ::close(l);
}

TEST(StunClient, DialFailuresAreErrors) {
  // The top-level domain invalid is reserved and does not resolve, so the dial fails at the lookup
  // and the port plays no part.
  auto r = DialTCP(Context(), "host.invalid", 3478);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().text().find("lookup host.invalid"), std::string::npos) << r.error().text();
}

}  // namespace
}  // namespace jovix::platform::stun
