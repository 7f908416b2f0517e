#include <gtest/gtest.h>

#include "pkg/jovixsdk/legacy/build_log.h"
#include "pkg/jovixsdk/legacy/tavpack_download.h"
#include "platform/websocket/websocket.h"

#include "pkg/jovixsdk/legacy/fake_fixture_test.h"
#include "pkg/jovixsdk/legacy/http_error.h"
#include "platform/fsutil/fsutil.h"
#include "platform/json/parse.h"
#include "platform/json/record.h"
#include "wsep/wsep.h"

namespace jovix::legacy {
namespace {

namespace errors = platform::errors;
namespace json = platform::json;

// These ids are the keys of the scripted logs. The first, second and fourth are added by
// streamState; kSample is left alone there, so its log has to come from the sample state itself.
constexpr const char* kBadJSON = "60a1b2c3d4e5f60718293a01";
constexpr const char* kHolds = "60a1b2c3d4e5f60718293a02";
constexpr const char* kSample = "60a1b2c3d4e5f60718293a03";
constexpr const char* kOversize = "60a1b2c3d4e5f60718293a04";

std::string streamState() {
  auto sample = platform::fsutil::ReadFile(std::string(JOVIX_SOURCE_DIR) +
                                           "/tests/fakedeploy/sample-state.json");
  EXPECT_TRUE(sample.ok());
  auto v = json::Parse(*sample);
  EXPECT_TRUE(v.ok());
  json::Value* logs = v->Find("build_logs");
  EXPECT_NE(logs, nullptr);
  auto add = [&](const char* id, const std::string& script) {
    auto s = json::Parse(script);
    EXPECT_TRUE(s.ok()) << script;
    logs->Set(id, *s);
  };
  add(kBadJSON,
      R"([{"msg": {"type": "start", "msg": "one"}}, {"raw": "{not json"}, {"msg": {"type": "stage"}}, {"hold": true}])");
  add(kHolds, R"([{"msg": {"type": "start"}}, {"msg": {"type": "error"}}, {"msg": {"type": "DONE"}},
                  {"msg": {"type": "done", "msg": "ready"}}, {"msg": {"type": "stage"}}, {"hold": true}])");
  add(kOversize, R"([{"msg": {"type": "stage", "msg": ")" + std::string(40000, 'x') +
                     R"("}}, {"hold": true}])");
  return *json::Marshal(*v);
}

class StreamsTest : public FakeClientTest {
 protected:
  // GoogleTest runs this once before the first test of the suite, so the tests share one fake and
  // its scripted logs.
  static void SetUpTestSuite() { StartFake(streamState()); }

  // The client's close frame on the stream at path, as "code reason".
  static std::string clientClose(const std::string& path) {
    // The fake records the close once its handler has seen it.
    for (int i = 0; i < 500; i++) {
      // The records are fetched again on every round because the close arrives after the request
      // was first recorded. back() takes the newest request on that path.
      auto reqs = recorded(path);
      if (!reqs.empty()) {
        if (const json::Value* c = reqs.back().Find("ws_close")) {
          return c->Find("code")->text() + " " + c->Find("reason")->text();
        }
      }
      // 500 rounds of 10 ms bound the wait to about five seconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A plain word rather than a hang: the caller's comparison then fails and prints "none" beside
    // the expected close.
    return "none";
  }
};

std::string buildLogPath(const char* id) {
  return std::string("/api/private/workspaces/") + id + "/watch-update";
}

TEST_F(StreamsTest, FollowDeliversEntriesThenTheCloseThenTheEnd) {
  auto f = client_->FollowWorkspaceBuildLog(ctx_, kSample);
  ASSERT_TRUE(f.ok()) << f.error().text();
  std::vector<std::string> types;
  std::optional<BuildLogFollowMsg> m;
  while ((m = (*f)->Recv(ctx_)) && m->Err.ok()) types.push_back(m->type);
  EXPECT_EQ(types, (std::vector<std::string>{"start", "stage", "substage", "done"}));
  ASSERT_TRUE(m.has_value());
  EXPECT_FALSE(m->Err.ok());
  // The server's close frame ends the stream, even though it hangs up at once.
  EXPECT_EQ(platform::websocket::CloseStatus(m->Err), 1000) << m->Err.text();
  EXPECT_TRUE(m->type.empty());
  EXPECT_FALSE((*f)->Recv(ctx_).has_value());
}

TEST_F(StreamsTest, FollowEntryFields) {
  auto f = client_->FollowWorkspaceBuildLog(ctx_, kSample);
  ASSERT_TRUE(f.ok());
  auto m = (*f)->Recv(ctx_);
  ASSERT_TRUE(m && m->Err.ok());
  EXPECT_EQ(m->id, "l1");
  EXPECT_EQ(m->workspace_id, kSample);
  EXPECT_EQ(m->build_id, "b1");
  EXPECT_EQ(m->msg, "Rebuilding workspace");
  EXPECT_EQ(m->time.FormatRFC3339(), "2026-03-02T12:00:00Z");
}

TEST_F(StreamsTest, FollowClosesWith1007OnABadMessage) {
  auto f = client_->FollowWorkspaceBuildLog(ctx_, kBadJSON);
  ASSERT_TRUE(f.ok()) << f.error().text();
  auto first = (*f)->Recv(ctx_);
  ASSERT_TRUE(first && first->Err.ok());
  EXPECT_EQ(first->msg, "one");
  auto bad = (*f)->Recv(ctx_);
  ASSERT_TRUE(bad.has_value());
  ASSERT_FALSE(bad->Err.ok());
  EXPECT_EQ(bad->Err.text().rfind("failed to unmarshal JSON: ", 0), 0u) << bad->Err.text();
  EXPECT_FALSE((*f)->Recv(ctx_).has_value());  // nothing more is read
  EXPECT_EQ(clientClose(buildLogPath(kBadJSON)), "1007 failed to unmarshal JSON");
}

TEST_F(StreamsTest, FollowFailsOnAnOversizeMessage) {
  auto f = client_->FollowWorkspaceBuildLog(ctx_, kOversize);
  ASSERT_TRUE(f.ok()) << f.error().text();
  auto m = (*f)->Recv(ctx_);
  ASSERT_TRUE(m.has_value());
  EXPECT_FALSE(m->Err.ok());
  EXPECT_FALSE((*f)->Recv(ctx_).has_value());
}

TEST_F(StreamsTest, ConsumerEndsTheContextAfterDone) {
  auto [ctx, cancel] = platform::context::WithCancel(ctx_);
  auto f = client_->FollowWorkspaceBuildLog(ctx, kHolds);
  ASSERT_TRUE(f.ok()) << f.error().text();
  std::optional<BuildLogFollowMsg> m;
  while ((m = (*f)->Recv(ctx_)) && m->Err.ok() && m->type != "done") {
  }
  ASSERT_TRUE(m && m->type == "done");
  // The reader now waits to hand over the next entry; ending the context
  // ends it and closes the queue.
  cancel();
  while ((*f)->Recv(ctx_).has_value()) {
  }
  (*f)->Close();
  f->reset();
}

TEST_F(StreamsTest, DestroyingTheFollowerJoinsItsReader) {
  auto f = client_->FollowWorkspaceBuildLog(ctx_, kHolds);
  ASSERT_TRUE(f.ok()) << f.error().text();
  // Reading a single entry proves the stream is running and leaves the rest of the script unread.
  // No cancel or Close follows, so the destructor alone has to stop the reader.
  ASSERT_TRUE((*f)->Recv(ctx_).has_value());
  f->reset();  // returns only once the reader has ended
}

TEST_F(StreamsTest, FollowOfAnUnknownWorkspaceIsRefused) {
  auto f = client_->FollowWorkspaceBuildLog(ctx_, "nope");
  // The refusal shows up in the Result of the call itself, not as the Err of a first message.
  ASSERT_FALSE(f.ok());
  const auto* h = errors::As<HTTPError>(f.error());
  ASSERT_NE(h, nullptr) << f.error().text();
  EXPECT_EQ(h->StatusCode(), 404);
}

TEST_F(StreamsTest, WaitForWorkspaceReady) {
  // "error" and "DONE" are skipped; "done" ends the wait and the client closes.
  EXPECT_TRUE(client_->WaitForWorkspaceReady(ctx_, kHolds).ok());
  EXPECT_EQ(clientClose(buildLogPath(kHolds)), "1000 normal closure");

  Error bad = client_->WaitForWorkspaceReady(ctx_, kBadJSON);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.text().rfind(
                std::string(kBadJSON) + ": reading build log msg: failed to unmarshal JSON: ", 0),
            0u)
      << bad.text();

  Error refused = client_->WaitForWorkspaceReady(ctx_, "nope");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.text().rfind("nope: dial build log: ", 0), 0u) << refused.text();
  EXPECT_NE(errors::As<HTTPError>(refused), nullptr);
}

TEST_F(StreamsTest, WorkspaceStreamsSendJSON) {
  using Dial = std::function<Result<platform::websocket::Conn>()>;
  const std::string ws = kSample;
  std::vector<std::pair<std::string, Dial>> dials = {
      {"/api/private/workspaces/" + ws + "/watch-stats",
       [&] { return client_->DialWorkspaceStats(ctx_, ws); }},
      {"/api/private/workspaces/" + ws + "/watch-resource-load",
       [&] { return client_->DialResourceLoad(ctx_, ws); }},
      {"/api/v0/workspaces/" + ws + "/proxy/ide/api/status",
       [&] { return client_->DialIDEStatus(ctx_, std::nullopt, ws); }},
  };
  for (auto& [path, dial] : dials) {
    SCOPED_TRACE(path);
    auto conn = dial();
    ASSERT_TRUE(conn.ok()) << conn.error().text();
    auto m = conn->Read(ctx_);
    ASSERT_TRUE(m.ok()) << m.error().text();
    EXPECT_TRUE(json::Parse(m->data).ok()) << m->data;
    (void)conn->Close(1000, "");
    auto reqs = recorded(path);
    ASSERT_EQ(reqs.size(), 1u);
    std::string token;
    EXPECT_TRUE(tests_support::HasHeader(reqs[0], "Session-Token", &token));
    EXPECT_EQ(token, fake_->token());
  }
}

TEST_F(StreamsTest, DialsDropTheBasePath) {
  // The REST base path /x does not apply to dials, neither from the client's
  // base URL nor from an override.
  auto c = clientAt(fake_->URL("/x/"));
  auto log = c->DialWorkspaceBuildLog(ctx_, kSample);
  ASSERT_TRUE(log.ok()) << log.error().text();
  (void)log->Close(1000, "");
  auto ex = client_->DialExecutor(ctx_, fake_->URL("/x"), kSample);
  ASSERT_TRUE(ex.ok()) << ex.error().text();
  wsep::Command cmd;
  cmd.Command = "echo";
  cmd.Args = {"hi"};
  auto p = (*ex)->Start(ctx_, cmd);
  ASSERT_TRUE(p.ok()) << p.error().text();
  ASSERT_TRUE((*p)->Stderr().Close().ok());
  char buf[16];
  auto n = (*p)->Stdout().Read(buf);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(std::string(buf, *n), "hi\n");
  EXPECT_TRUE((*p)->Wait().ok());
  EXPECT_EQ(recorded(buildLogPath(kSample)).size(), 1u);
  EXPECT_EQ(recorded(std::string("/api/v0/workspaces/") + kSample + "/proxy/wsep").size(), 1u);
}

TEST_F(StreamsTest, TavpackIsHandedOverWhateverTheStatus) {
  auto ok = client_->Tavpack(ctx_);
  ASSERT_TRUE(ok.ok()) << ok.error().text();
  auto bytes = ok->body.ReadAll(ctx_);
  ASSERT_TRUE(bytes.ok());
  EXPECT_GT(bytes->size(), 0u);
  EXPECT_EQ(ok->length, static_cast<int64_t>(bytes->size()));

  ASSERT_TRUE(
      fake_
          ->AddOverride(
              R"({"path": "/downloads/tavpack", "status": 404, "body_text": "nope", "count": 1})")
          .ok());
  auto missing = client_->Tavpack(ctx_);
  ASSERT_TRUE(missing.ok()) << missing.error().text();
  EXPECT_EQ(missing->length, 4);
  auto text = missing->body.ReadAll(ctx_);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "nope");

  ASSERT_TRUE(fake_->AddOverride(R"({"path": "/downloads/tavpack", "drop": true})").ok());
  auto dropped = client_->Tavpack(ctx_);
  EXPECT_FALSE(dropped.ok());
}

}  // namespace
}  // namespace jovix::legacy
