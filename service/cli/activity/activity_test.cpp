/*
 * Checks the rate limit on a clock moved by hand, then the whole push against a fake deployment
 * that records requests. The limiter reads time through a function, so a minute passes here
 * without waiting.
 */
#include "service/cli/activity/activity.h"

#include <gtest/gtest.h>

#include "pkg/jovixsdk/legacy/client.h"
#include "service/cli/clog/capture_test.h"
#include "tests/support/fake_deploy.h"

namespace jovix::activity {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

constexpr const char* kDev = "60a1b2c3d4e5f60718293a01";
constexpr const char* kPushPath = "/api/private/metrics/usage/push";

// The function captures this, so the clock must outlive the limiter and stay where it is.
struct FakeClock {
  Time now{};
  Limiter::Clock fn() {
    return [this] { return now; };
  }
};

TEST(Limiter, OneAtOnceThenOnePerMinute) {
  FakeClock clock;
  auto l = NewPushLimiter(clock.fn());
  // Each advance is added before the call, so 0 + 0 + 59 + 1 makes the 60 s for the second token.
  // The 600 s would refill ten tokens, but the burst of 1 caps them.
  struct Step {
    std::chrono::seconds advance;
    bool allowed;
  } steps[] = {
      {0s, true},    // full when made
      {0s, false},   // the token is spent
      {59s, false},  // not yet refilled
      {1s, true},    // 60 s after the last one that went out
      {30s, false}, {29s, false},
      {1s, true},   {600s, true},  // a long pause buys one report, not ten
      {0s, false},
  };
  for (const auto& s : steps) {
    clock.now += s.advance;
    EXPECT_EQ(l->Allow(), s.allowed) << "after " << (clock.now - Time{}).count();
  }
}

class PusherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto f = tests_support::FakeDeploy::Start();
    ASSERT_TRUE(f.ok()) << f.error().text();
    fake_ = std::move(*f);
  }
  static void TearDownTestSuite() { fake_.reset(); }
  void SetUp() override {
    // fake_ stays null if the server did not start, and the next line would dereference it.
    ASSERT_NE(fake_, nullptr);
    // The server is shared by the whole suite, and pushes counts what it recorded, so each test
    // has to begin from a reset one.
    ASSERT_TRUE(fake_->Reset().ok());
    legacy::ClientOptions o;
    o.BaseURL = fake_->URL();
    o.Token = fake_->token();
    auto c = legacy::NewClient(std::move(o));
    ASSERT_TRUE(c.ok());
    client_ = *c;
  }
  size_t pushes() {
    auto r = fake_->RequestsTo(kPushPath);
    EXPECT_TRUE(r.ok());
    return r.ok() ? r->size() : 0;
  }
  static std::unique_ptr<tests_support::FakeDeploy> fake_;
  std::shared_ptr<legacy::DefaultClient> client_;
};
std::unique_ptr<tests_support::FakeDeploy> PusherTest::fake_;

TEST_F(PusherTest, PushesAtOnceThenSkipsUntilAMinuteHasPassed) {
  FakeClock clock;
  Pusher p(kDev, "sync", client_, NewPushLimiter(clock.fn()));
  p.Push(Context());
  ASSERT_EQ(pushes(), 1u);
  auto reqs = fake_->RequestsTo(kPushPath);
  ASSERT_TRUE(reqs.ok());
  EXPECT_EQ(tests_support::Text((*reqs)[0], "body"),
            std::string(R"({"source":"sync","workspace_id":")") + kDev + "\"}");

  // After 10 s there is a sixth of a token, so the push is skipped; 50 s more complete the minute.
  clock.now += 10s;
  p.Push(Context());
  EXPECT_EQ(pushes(), 1u);
  clock.now += 50s;
  p.Push(Context());
  EXPECT_EQ(pushes(), 2u);

  // A new pusher starts full again.
  Pusher fresh(kDev, "sync", client_, NewPushLimiter(clock.fn()));
  fresh.Push(Context());
  EXPECT_EQ(pushes(), 3u);
}

TEST_F(PusherTest, FailureIsPrintedNotReturned) {
  ASSERT_TRUE(
      fake_
          ->AddOverride(std::string(R"({"path": ")") + kPushPath +
                        R"(", "status": 500, "body": {"error": {"msg": "boom", "code": "x"}}})")
          .ok());
  // Colour is off so that the captured text starts with the plain prefix compared below.
  clog::testing::ColorScope color(false);
  clog::testing::Capture cap;
  // The default limiter runs on the real clock but starts full, so this first push goes out at
  // once.
  Pusher p(kDev, "sync", client_);
  p.Push(Context());
  std::string text = cap.Text();
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("error: push activity: ", 0), 0u) << text;
  EXPECT_NE(text.find("boom"), std::string::npos) << text;
}

}  // namespace
}  // namespace jovix::activity
