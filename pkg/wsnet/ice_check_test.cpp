/*
 * Runs DialICE against live servers on loopback. The coturn fixture covers real transports and
 * credentials, while small local responders and a silent socket provoke the failures that must map
 * to the sentinel errors. The last test counts requests to prove the order of the URLs and the
 * stop at the first failure.
 */
#include "pkg/wsnet/ice_check.h"

#include <gtest/gtest.h>

#include "pkg/wsnet/test_servers_test_util.h"
#include "platform/stun/client.h"
#include "tests/support/loopback.h"

namespace jovix::wsnet {
namespace {

namespace rtc = platform::webrtc;
using platform::errors::Is;

// The short first timeout keeps the tests that wait for retransmissions to run out quick, and
// skipping verification lets the stuns and turns URLs pass without certificate checks.
constexpr DialICEOptions kQuick{.Timeout = std::chrono::milliseconds(10),
                                .InsecureSkipVerify = true};

class DialICECoturn : public ::testing::Test {
 protected:
  // One coturn serves the whole suite. If it cannot start, the optional stays empty and the reason
  // is kept, so that SetUp fails each test with it.
  static void SetUpTestSuite() {
    std::string why;
    turn_ = new std::optional<testing::Coturn>(testing::Coturn::Start({"alice:s3cret"}, &why));
    if (!turn_->has_value()) why_ = why;
  }
  static void TearDownTestSuite() {
    delete turn_;
    turn_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(turn_->has_value()) << why_; }
  // The tls flag only selects the port, so it must agree with the scheme: true for stuns and
  // turns.
  static std::string Url(const char* scheme, bool tls, const char* query = "") {
    uint16_t port = tls ? (*turn_)->tls_port : (*turn_)->port;
    return std::string(scheme) + ":127.0.0.1:" + std::to_string(port) + query;
  }
  static inline std::optional<testing::Coturn>* turn_ = nullptr;
  static inline std::string why_;
};

TEST_F(DialICECoturn, EveryTransportPasses) {
  // Together these reach all four dial functions: UDP, TCP and TLS, and DTLS through the last one.
  const std::vector<std::string> urls = {
      Url("stun", false), Url("turn", false), Url("turn", false, "?transport=tcp"),
      Url("stuns", true), Url("turns", true), Url("turns", true, "?transport=udp"),
  };
  for (const auto& u : urls) {
    SCOPED_TRACE(u);
    Error err = DialICE(Context(), rtc::IceServer::Password({u}, "alice", "s3cret"), kQuick);
    EXPECT_TRUE(err.ok()) << err.text();
  }
}

TEST_F(DialICECoturn, Failures) {
  // A wrong password: coturn answers 401, which is not the invalid-credentials class.
  Error err =
      DialICE(Context(), rtc::IceServer::Password({Url("turn", false)}, "alice", "nope"), kQuick);
  ASSERT_FALSE(err.ok());
  EXPECT_NE(err.text().find("error 401"), std::string::npos) << err.text();
  // The error text must not reveal the password.
  EXPECT_EQ(err.text().find("nope"), std::string::npos) << err.text();

  // Certificates are checked unless told otherwise.
  err = DialICE(Context(), rtc::IceServer::Password({Url("stuns", true)}, "alice", "s3cret"));
  EXPECT_FALSE(err.ok());

  // A credential that is not a text.
  rtc::IceServer s = rtc::IceServer::Password({Url("turn", false)}, "alice", "x");
  // The field holds raw JSON, so an unquoted 12 is a number and is named float64.
  s.credential.text = "12";
  EXPECT_EQ(DialICE(Context(), s, kQuick).text(),
            "server credential is float64, expected a string");
  s.credential.text = "{\"a\":1}";
  EXPECT_EQ(DialICE(Context(), s, kQuick).text(),
            "server credential is map[string]interface {}, expected a string");
  // OAuth credentials are no password, whatever their kind.
  s.credential_type = rtc::CredentialType::kOAuth;
  // A stun URL stops after the binding, so the missing password is never put to an allocation.
  s.urls = {Url("stun", false)};
  EXPECT_TRUE(DialICE(Context(), s, kQuick).ok());
}

TEST(DialICE, ClassifiedFailures) {
  // The 400 has to come from the allocation: on the binding it would be returned with a "binding"
  // wrap, not as the sentinel.
  testing::StunResponder refuses(400);
  Error err = DialICE(
      Context(),
      rtc::IceServer::Password({"turn:127.0.0.1:" + std::to_string(refuses.port())}, "u", "p"),
      kQuick);
  EXPECT_TRUE(Is(err, ErrInvalidCredentials)) << err.text();
  EXPECT_EQ(err.text(), "invalid credentials");

  testing::StunResponder ignores(0);
  err = DialICE(
      Context(),
      rtc::IceServer::Password({"turn:127.0.0.1:" + std::to_string(ignores.port())}, "u", "p"),
      kQuick);
  EXPECT_TRUE(Is(err, ErrMismatchedProtocol)) << err.text();
  // The count shows that the binding was answered and that the allocation is what ran out of
  // attempts.
  EXPECT_EQ(ignores.allocations(), platform::stun::kMaxAttempts);

  // Nothing answers the binding.
  tests_support::LoopbackSocket silent(SOCK_DGRAM);
  ASSERT_GE(silent.fd(), 0);
  err = DialICE(Context(), rtc::IceServer::Password({"stun:" + silent.addr()}, "", ""), kQuick);
  silent.Close();
  EXPECT_TRUE(Is(err, ErrMismatchedProtocol)) << err.text();
}

TEST(DialICE, StopsAtTheFirstFailingURL) {
  testing::StunResponder answers(400);
  const std::string good = "stun:127.0.0.1:" + std::to_string(answers.port());
  // The first URL fails in the parser because stun takes no query, so nothing is dialled for it.
  Error err = DialICE(Context(),
                      rtc::IceServer::Password({"stun:host?transport=tcp", good}, "", ""), kQuick);
  EXPECT_FALSE(err.ok());
  EXPECT_EQ(answers.requests(), 0);
  EXPECT_TRUE(DialICE(Context(), rtc::IceServer::Password({good, good}, "", ""), kQuick).ok());
  // Two stun URLs cost one binding request each, even when they are identical.
  EXPECT_EQ(answers.requests(), 2);
  // An unresolvable or refused TCP server fails at once, unclassified.
  err = DialICE(Context(), rtc::IceServer::Password({"turn:127.0.0.1:1?transport=tcp"}, "", ""),
                kQuick);
  EXPECT_FALSE(err.ok());
}

}  // namespace
}  // namespace jovix::wsnet
