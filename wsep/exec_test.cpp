#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/fsutil/fsutil.h"
#include "platform/json/parse.h"
#include "platform/json/record.h"
#include "tests/support/fake_deploy.h"
#include "wsep/wsep.h"

namespace jovix::wsep {
namespace {

namespace json = platform::json;
namespace websocket = platform::websocket;
using tests_support::FakeDeploy;

constexpr const char* kReal = "60a1b2c3d4e5f60718293a01";
constexpr const char* kBadPid = "60a1b2c3d4e5f60718293a02";
constexpr const char* kEmptyStdout = "60a1b2c3d4e5f60718293a04";

std::string stateWithScripts() {
  auto sample = platform::fsutil::ReadFile(std::string(JOVIX_SOURCE_DIR) +
                                           "/tests/fakedeploy/sample-state.json");
  EXPECT_TRUE(sample.ok());
  auto v = json::Parse(*sample);
  EXPECT_TRUE(v.ok());
  auto scripts = json::Parse(std::string(R"({")") + kBadPid +
                             R"(": [{"raw": "not a pid", "binary": true}, {"hold": true}],
    ")" + kEmptyStdout + R"(": [{"raw": "{\"type\":\"pid\",\"pid\":7}", "binary": true},
      {"raw": "{\"type\":\"stdout\"}\n", "binary": true},
      {"raw": "{not json}\nbody", "binary": true},
      {"raw": "{\"type\":\"something\"}\nbody", "binary": true},
      {"raw": "{\"type\":\"exit_code\",\"exit_code\":2}", "binary": true}]})");
  EXPECT_TRUE(scripts.ok()) << scripts.error().text();
  v->Set("exec_scripts", *scripts);
  return *json::Marshal(*v);
}

class ExecTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto f = FakeDeploy::Start(stateWithScripts());
    ASSERT_TRUE(f.ok()) << f.error().text();
    fake_ = std::move(f).value().release();
  }
  static void TearDownTestSuite() {
    delete fake_;
    fake_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(fake_, nullptr);
    ASSERT_TRUE(fake_->ClearRequests().ok());
  }

  // Bounds a test: when it ends, the process's reader ends and closes the
  // pipes, so no read blocks for longer.
  Context bounded() {
    auto [ctx, cancel] = platform::context::WithTimeout(Context(), std::chrono::seconds(60));
    // Kept until TearDown, so the context outlasts the calls in the test body and is still
    // cancelled when an ASSERT returns early.
    cancels_.push_back(cancel);
    return ctx;
  }
  void TearDown() override {
    for (auto& c : cancels_) c();
  }
  std::vector<platform::context::CancelFunc> cancels_;

  static std::unique_ptr<Execer> dial(const Context& ctx, const char* workspace) {
    websocket::DialOptions o;
    o.headers.Set("Session-Token", fake_->token());
    auto conn = websocket::Dial(
        ctx, fake_->url(std::string("/api/v0/workspaces/") + workspace + "/proxy/wsep"), o);
    EXPECT_TRUE(conn.ok()) << conn.error().text();
    if (!conn.ok()) return nullptr;
    return RemoteExecer(std::move(conn).value());
  }

  // The client's messages on the exec socket, in order.
  static std::vector<std::string> sentFrames() {
    std::vector<std::string> out;
    auto reqs = fake_->Requests();
    EXPECT_TRUE(reqs.ok());
    for (const auto& r : *reqs) {
      const json::Value* in = r.Find("ws_in");
      if (!in || !in->is_array()) continue;
      for (const auto& m : in->items()) {
        const json::Value* b64 = m.Find("b64");
        out.push_back(b64 && b64->is_string() ? decode64(b64->text())
                                              : tests_support::Text(m, "text"));
      }
    }
    return out;
  }

  static std::string decode64(const std::string& in) {
    static const std::string chars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int val = 0, bits = -8;
    for (char c : in) {
      size_t p = chars.find(c);
      if (p == std::string::npos) break;
      val = (val << 6) + static_cast<int>(p);
      bits += 6;
      if (bits >= 0) {
        out.push_back(static_cast<char>((val >> bits) & 0xFF));
        bits -= 8;
      }
    }
    return out;
  }

  static FakeDeploy* fake_;
};

FakeDeploy* ExecTest::fake_ = nullptr;

std::string readAll(Reader& r) {
  std::string out;
  char buf[4096];
  while (true) {
    auto n = r.Read(buf);
    // A read failure ends the loop just like the end of the stream, so callers get what arrived
    // before it.
    if (!n.ok() || *n == 0) break;
    out.append(buf, *n);
  }
  return out;
}

struct Output {
  std::string out, err;
};

// Both pipes are synchronous, so they are drained at the same time.
Output drain(Process& p) {
  Output o;
  std::jthread t([&] { o.err = readAll(p.Stderr()); });
  o.out = readAll(p.Stdout());
  t.join();
  return o;
}

Command sh(std::string script) {
  Command c;
  c.Command = "sh";
  c.Args = {"-c", std::move(script)};
  return c;
}

TEST_F(ExecTest, SplitsStdoutAndStderrAndSendsTheStartFrame) {
  Context ctx = bounded();
  auto ex = dial(ctx, kReal);
  ASSERT_TRUE(ex);
  Command c = sh("echo out; echo err >&2; echo more");
  c.Env = {"JOVIX_X=1"};
  c.WorkingDir = "";
  auto p = ex->Start(ctx, c);
  ASSERT_TRUE(p.ok()) << p.error().text();
  EXPECT_GT((*p)->Pid(), 0);
  Output o = drain(**p);
  EXPECT_EQ(o.out, "out\nmore\n");
  EXPECT_EQ(o.err, "err\n");
  EXPECT_TRUE((*p)->Wait().ok());
  auto frames = sentFrames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(
      frames[0],
      R"({"type":"start","command":{"command":"sh","args":["-c","echo out; echo err \u003e\u00262; echo more"],)"
      R"("stdin":false,"tty":false,"uid":0,"gid":0,"env":["JOVIX_X=1"],"working_dir":""}})");
}

TEST_F(ExecTest, UnsetListsTravelAsNull) {
  Context ctx = bounded();
  auto ex = dial(ctx, kReal);
  ASSERT_TRUE(ex);
  Command c;
  c.Command = "true";
  auto p = ex->Start(ctx, c);
  ASSERT_TRUE(p.ok()) << p.error().text();
  drain(**p);
  EXPECT_TRUE((*p)->Wait().ok());
  auto frames = sentFrames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0],
            R"({"type":"start","command":{"command":"true","args":null,"stdin":false,"tty":false,)"
            R"("uid":0,"gid":0,"env":null,"working_dir":""}})");
}

TEST_F(ExecTest, ExitCodes) {
  struct Case {
    const char* script;
    int code;  // 0: no error
  };
  for (const Case& tc :
       {Case{"exit 0", 0}, Case{"exit 2", 2}, Case{"exit 255", 255}, Case{"kill -9 $$", 137}}) {
    SCOPED_TRACE(tc.script);
    Context ctx = bounded();
    auto ex = dial(ctx, kReal);
    ASSERT_TRUE(ex);
    auto p = ex->Start(ctx, sh(tc.script));
    ASSERT_TRUE(p.ok()) << p.error().text();
    drain(**p);
    Error err = (*p)->Wait();
    if (tc.code == 0) {
      EXPECT_TRUE(err.ok()) << err.text();
      continue;
    }
    const auto* exit = platform::errors::As<ExitError>(err);
    ASSERT_NE(exit, nullptr) << err.text();
    EXPECT_EQ(exit->Code, tc.code);
    EXPECT_EQ(err.text(), "process exited with code " + std::to_string(tc.code));
  }
}

TEST_F(ExecTest, StdinIsChunkedIntoWholeMessagesAndClosed) {
  Context ctx = bounded();
  auto ex = dial(ctx, kReal);
  ASSERT_TRUE(ex);
  Command c;
  c.Command = "wc";
  c.Args = {"-c"};
  c.Stdin = true;
  auto p = ex->Start(ctx, c);
  ASSERT_TRUE(p.ok()) << p.error().text();
  std::string out;
  std::jthread reader([&] { out = drain(**p).out; });
  std::string big(63984, 'x');
  auto n = (*p)->Stdin().Write(big);
  ASSERT_TRUE(n.ok()) << n.error().text();
  EXPECT_EQ(*n, 63984u);
  auto empty = (*p)->Stdin().Write("");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, 0u);
  auto exact = (*p)->Stdin().Write(std::string(63983, 'y'));
  ASSERT_TRUE(exact.ok());
  EXPECT_TRUE((*p)->Stdin().Close().ok());
  reader.join();
  EXPECT_TRUE((*p)->Wait().ok());
  // 63984 + 0 + 63983 bytes.
  EXPECT_EQ(std::stoi(out), 127967) << out;

  auto frames = sentFrames();
  ASSERT_EQ(frames.size(), 6u);
  const std::string hdr = "{\"type\":\"stdin\"}\n";
  EXPECT_EQ(frames[1].size(), 64000u);
  EXPECT_EQ(frames[1], hdr + std::string(63983, 'x'));
  EXPECT_EQ(frames[2], hdr + "x");
  EXPECT_EQ(frames[3], hdr);
  EXPECT_EQ(frames[4].size(), 64000u);
  EXPECT_EQ(frames[5], "{\"type\":\"close_stdin\"}\n");
}

TEST_F(ExecTest, StdinDisabledWritesNothing) {
  Context ctx = bounded();
  auto ex = dial(ctx, kReal);
  ASSERT_TRUE(ex);
  auto p = ex->Start(ctx, sh("exit 0"));
  ASSERT_TRUE(p.ok());
  auto n = (*p)->Stdin().Write("hello");
  ASSERT_FALSE(n.ok());
  EXPECT_EQ(n.error().text(), "stdin is not enabled for this command");
  EXPECT_TRUE((*p)->Stdin().Close().ok());
  drain(**p);
  EXPECT_TRUE((*p)->Wait().ok());
  for (const auto& f : sentFrames()) EXPECT_EQ(f.find("\"stdin\"}"), std::string::npos) << f;
}

TEST_F(ExecTest, ResizeReachesTheTerminal) {
  Context ctx = bounded();
  auto ex = dial(ctx, kReal);
  ASSERT_TRUE(ex);
  Command c = sh("read line; stty size");
  c.TTY = true;
  c.Stdin = true;
  auto p = ex->Start(ctx, c);
  ASSERT_TRUE(p.ok()) << p.error().text();
  std::string out;
  std::jthread reader([&] { out = drain(**p).out; });
  ASSERT_TRUE((*p)->Resize(ctx, 30, 100).ok());
  ASSERT_TRUE((*p)->Stdin().Write("go\n").ok());
  reader.join();
  EXPECT_TRUE((*p)->Wait().ok());
  EXPECT_NE(out.find("30 100"), std::string::npos) << out;
  auto frames = sentFrames();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[1], R"({"type":"resize","rows":30,"cols":100})");
}

TEST_F(ExecTest, BadPidMessageFailsStart) {
  Context ctx = bounded();
  auto ex = dial(ctx, kBadPid);
  ASSERT_TRUE(ex);
  auto p = ex->Start(ctx, sh("true"));
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error().text().rfind("failed to parse pid message: ", 0), 0u) << p.error().text();
}

TEST_F(ExecTest, EmptyAndUnknownFramesAreSkipped) {
  Context ctx = bounded();
  auto ex = dial(ctx, kEmptyStdout);
  ASSERT_TRUE(ex);
  auto p = ex->Start(ctx, sh("true"));
  ASSERT_TRUE(p.ok()) << p.error().text();
  EXPECT_EQ((*p)->Pid(), 7);
  // After the pid come an empty stdout body, a header that is not JSON and an unknown type; none
  // may produce output or stop the reader before exit code 2.
  Output o = drain(**p);
  EXPECT_EQ(o.out, "");
  Error err = (*p)->Wait();
  const auto* exit = platform::errors::As<ExitError>(err);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->Code, 2);
}

TEST_F(ExecTest, CancelEndsWaitAndTheReader) {
  auto [ctx, cancel] = platform::context::WithCancel(bounded());
  auto ex = dial(ctx, kReal);
  ASSERT_TRUE(ex);
  auto p = ex->Start(ctx, sh("sleep 30"));
  ASSERT_TRUE(p.ok()) << p.error().text();
  // Either order works: Wait reports Canceled whether the context ends before or during the call.
  std::jthread t([c = cancel] { c(); });
  EXPECT_TRUE(platform::errors::Is((*p)->Wait(), platform::context::Canceled));
  // Destroying the process joins its reader.
  p->reset();
}

TEST_F(ExecTest, CloseOfARunningProcess) {
  Context ctx = bounded();
  auto ex = dial(ctx, kReal);
  ASSERT_TRUE(ex);
  auto p = ex->Start(ctx, sh("sleep 30"));
  ASSERT_TRUE(p.ok()) << p.error().text();
  std::string out;
  std::jthread reader([&] { out = drain(**p).out; });
  Error err = (*p)->Close();
  EXPECT_TRUE(err.ok()) << err.text();
  reader.join();
  EXPECT_EQ(out, "");
  Error waited = (*p)->Wait();
  EXPECT_FALSE(waited.ok());
  EXPECT_EQ(platform::errors::As<ExitError>(waited), nullptr);
}

TEST_F(ExecTest, StoppedConsumerFailsTheReader) {
  Context ctx = bounded();
  auto ex = dial(ctx, kReal);
  ASSERT_TRUE(ex);
  auto p = ex->Start(ctx, sh("echo hello; sleep 30"));
  ASSERT_TRUE(p.ok()) << p.error().text();
  ASSERT_TRUE((*p)->Stdout().Close().ok());
  Error err = (*p)->Wait();
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.text(), "io: read/write on closed pipe");
}

}  // namespace
}  // namespace jovix::wsep
