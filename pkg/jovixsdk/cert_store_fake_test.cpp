// The facade against an http deployment never reads the certificate store,
// for REST calls nor WebSocket dials; the first TLS handshake of the process
// reads it, and later ones do not read it again. What is read is seen from
// outside: the store is a file named by SSL_CERT_FILE, watched for opens.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pkg/jovixsdk/jovixsdk.h"
#include "pkg/jovixsdk/legacy/users.h"
#include "platform/http/client.h"
#include "platform/http/testing/certs.h"
#include "platform/http/testing/server.h"
#include "platform/websocket/websocket.h"
#include "tests/support/fake_deploy.h"
#include "tests/support/temp_dir.h"

namespace jovix::jovixsdk {
namespace {

namespace http = platform::http;
namespace fs = std::filesystem;

constexpr const char* kSampleWorkspace = "60a1b2c3d4e5f60718293a03";

// Counts the opens of one file.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN), 0);
  }
  ~OpenWatch() { ::close(fd_); }
  int Opens() {
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->mask & IN_OPEN) ++opens_;
        p += sizeof(inotify_event) + e->len;
      }
    }
    return opens_;
  }

 private:
  int fd_;
  int opens_ = 0;
};

TEST(CertificateStore, ReadOnlyAtTheFirstTLSHandshake) {
  auto certs = http::testing::TestCerts::Generate({"localhost"}, {"127.0.0.1"});
  tests_support::TempDir tmp("jovix-store");
  const fs::path& dir = tmp.path();
  fs::create_directories(dir / "certs");
  std::string store = (dir / "ca.pem").string();
  std::ofstream(store) << certs.ca_pem;
  ::setenv("SSL_CERT_FILE", store.c_str(), 1);
  ::setenv("SSL_CERT_DIR", (dir / "certs").c_str(), 1);
  OpenWatch watch(store);

  auto fake = tests_support::FakeDeploy::Start();
  ASSERT_TRUE(fake.ok()) << fake.error().text();
  ClientOptions o;
  o.BaseURL = (*fake)->URL();
  o.Token = (*fake)->token();
  auto facade = NewClient(o);
  ASSERT_TRUE(facade.ok()) << facade.error().text();
  auto me = (*facade)->Legacy()->UserByID(Context(), "me");
  ASSERT_TRUE(me.ok()) << me.error().text();
  auto log = (*facade)->Legacy()->DialWorkspaceBuildLog(Context(), kSampleWorkspace);
  ASSERT_TRUE(log.ok()) << log.error().text();
  (void)log->Close(1000, "");
  EXPECT_EQ(watch.Opens(), 0);

  // Two servers, so two handshakes; the store is the only trust given.
  http::testing::TestServer one([](http::testing::Peer& p) { p.Respond(200, "one"); }, &certs);
  http::testing::TestServer two([](http::testing::Peer& p) { p.Respond(200, "two"); }, &certs);
  for (auto* server : {&one, &two}) {
    http::Request r;
    r.url = *platform::url::Parse(server->Url("/"));
    auto resp = http::Client().Do(Context(), std::move(r));
    ASSERT_TRUE(resp.ok()) << resp.error().text();
  }
  EXPECT_EQ(watch.Opens(), 1);
}

}  // namespace
}  // namespace jovix::jovixsdk
