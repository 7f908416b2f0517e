// A test fixture with one fake deployment per suite (reset before each test)
// and a DefaultClient logged in to it with the state's first session.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/client.h"
#include "platform/json/value.h"
#include "tests/support/fake_deploy.h"

namespace jovix::legacy {

class FakeClientTest : public ::testing::Test {
 protected:
  // The state of the suite's fake; empty for the sample.
  static void StartFake(std::string_view state = {}) {
    auto f = tests_support::FakeDeploy::Start(state);
    ASSERT_TRUE(f.ok()) << f.error().text();
    fake_ = std::move(f).value().release();
  }
  static void SetUpTestSuite() { StartFake(); }
  static void TearDownTestSuite() {
    delete fake_;
    fake_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(fake_, nullptr);
    ASSERT_TRUE(fake_->Reset().ok());
    client_ = clientAt(fake_->URL());
    // Bounds every blocking step of a test.
    auto [ctx, cancel] = platform::context::WithTimeout(Context(), std::chrono::seconds(60));
    ctx_ = ctx;
    cancel_ = cancel;
  }
  void TearDown() override { cancel_(); }

  static std::shared_ptr<DefaultClient> clientAt(platform::url::URL u) {
    ClientOptions o;
    o.BaseURL = std::move(u);
    o.Token = fake_->token();
    auto c = NewClient(std::move(o));
    EXPECT_TRUE(c.ok());
    return c.ok() ? *c : nullptr;
  }

  // The recorded requests, all or those to one decoded path.
  static std::vector<platform::json::Value> recorded(std::string_view path = {}) {
    auto r = path.empty() ? fake_->Requests() : fake_->RequestsTo(path);
    EXPECT_TRUE(r.ok()) << r.error().text();
    return r.ok() ? *r : std::vector<platform::json::Value>{};
  }

  // The only request recorded to path, as "METHOD path?query body" (an
  // empty body shows as <none>).
  static std::string only(std::string_view path) {
    auto reqs = recorded(path);
    EXPECT_EQ(reqs.size(), 1u) << path;
    if (reqs.size() != 1) return {};
    return describe(reqs[0]);
  }

  static std::string describe(const platform::json::Value& r) {
    using tests_support::Text;
    std::string s = Text(r, "method") + " " + Text(r, "path");
    if (!Text(r, "query").empty()) s += "?" + Text(r, "query");
    const platform::json::Value* body = r.Find("body");
    s += body && body->is_string() && !body->text().empty() ? " " + body->text() : " <none>";
    return s;
  }

  Context ctx_;
  platform::context::CancelFunc cancel_;
  std::shared_ptr<DefaultClient> client_;
  static tests_support::FakeDeploy* fake_;
};

inline tests_support::FakeDeploy* FakeClientTest::fake_ = nullptr;

}  // namespace jovix::legacy
