// The password login and first calls against the fake deployment (a real
// HTTP server in its own process) rather than a scripted loopback answer.
#include <gtest/gtest.h>

#include <string>

#include "pkg/jovixsdk/legacy/client.h"
#include "pkg/jovixsdk/legacy/users.h"
#include "tests/support/fake_deploy.h"

namespace jovix::legacy {
namespace {

TEST(FakeDeploymentLoginTest, PasswordLoginThenACall) {
  auto fake = tests_support::FakeDeploy::Start();
  ASSERT_TRUE(fake.ok()) << fake.error().text();

  ClientOptions o;
  o.BaseURL = (*fake)->URL();
  o.Email = "ada@example.com";
  o.Password = "correct horse battery staple";
  auto client = NewClient(o);
  ASSERT_TRUE(client.ok()) << client.error().text();
  EXPECT_EQ((*client)->Token(), "sample-session-token-ada");
  auto me = (*client)->UserByID(Context(), "me");
  ASSERT_TRUE(me.ok()) << me.error().text();
  EXPECT_EQ(me->email, "ada@example.com");

  auto login = (*fake)->RequestsTo("/auth/basic/login");
  ASSERT_TRUE(login.ok());
  ASSERT_EQ(login->size(), 1u);

  // A refused login answers 401 with an envelope; the status is not looked
  // at, so what is missing is the token.
  o.Password = "wrong";
  auto refused = NewClient(o);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "server returned an empty session token");

  // A wrong token fails at the first call with the deployment's status.
  ClientOptions bad;
  bad.BaseURL = o.BaseURL;
  bad.Token = "not-a-session";
  auto c = *NewClient(bad);
  auto denied = c->UserByID(Context(), "me");
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error().text().rfind("unexpected status code 401: ", 0), 0u)
      << denied.error().text();
  auto version = c->APIVersion(Context());
  ASSERT_TRUE(version.ok()) << version.error().text();
  EXPECT_EQ(*version, "1.34.2");
}

}  // namespace
}  // namespace jovix::legacy
