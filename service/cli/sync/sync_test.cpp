#include "service/cli/sync/sync.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "pkg/jovixsdk/legacy/client.h"
#include "platform/fsutil/fsutil.h"
#include "platform/process/process.h"
#include "service/cli/clog/capture_test.h"
#include "tests/support/fake_deploy.h"
#include "tests/support/temp_dir.h"

namespace jovix::sync {
namespace {

namespace fs = std::filesystem;
namespace errors = platform::errors;
namespace fswatch = platform::fswatch;
using namespace std::chrono_literals;

constexpr const char* kDev = "60a1b2c3d4e5f60718293a01";

// A file that cannot be opened reads as an empty string, so a match with non-empty text also
// proves that it exists.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Only the first line counts and it must end in a line feed: the third case has the marker but no
// line feed and gives EOF, the fourth has its marker on the second line and fails. In the second
// case the text stops at the next marker, leaving "30 " with its blank.
TEST(ParseProtocolVersion, Table) {
  struct Case {
    std::string in;
    bool ok;
    std::string want;
  } cases[] = {
      {"rsync  version 3.2.7  protocol version 31\nCopyright\n", true, "31\n"},
      {"x protocol version 30 protocol version 29\n", true, "30 "},
      {"rsync  version 3.2.7  protocol version 31", false, "EOF"},
      {"no marker here\nprotocol version 31\n", false, ""},
      {"", false, "EOF"},
  };
  for (const auto& c : cases) {
    auto got = ParseProtocolVersion(c.in);
    ASSERT_EQ(got.ok(), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(*got, c.want);
    } else if (!c.want.empty()) {
      EXPECT_EQ(got.error().text(), c.want);
    }
  }
}

TEST(ShellQuote, SingleWordForTheShell) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain", "'plain'"},
      {"", "''"},
      {"it's", "'it'\\''s'"},
      {"$(rm -rf ~) `x` \"y\"", "'$(rm -rf ~) `x` \"y\"'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellQuote(c.in), c.want);
  // And the shell reads each back as the one word it was.
  for (const auto& c : cases) {
    auto out =
        platform::process::Run(Context(), {.argv = {"sh", "-c", "printf %s " + ShellQuote(c.in)}});
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->out, c.in);
  }
}

// The part below LocalDir is appended to RemoteDir and the result cleaned: /srv//x/ with ./a//b
// gives /srv/x/a/b. LocalDir itself maps to RemoteDir, or to "." when that is empty. Whole path
// components are compared, so /home/u/projx lies outside /home/u/proj and is an error.
TEST(ConvertPath, Table) {
  Sync s;
  s.LocalDir = "/home/u/proj";
  struct Case {
    std::string remote, local;
    bool ok;
    std::string want;
  } cases[] = {
      {"code", "/home/u/proj/a/b.txt", true, "code/a/b.txt"},
      {"code/", "/home/u/proj/a", true, "code/a"},
      {"/srv//x/", "/home/u/proj/./a//b", true, "/srv/x/a/b"},
      {"code", "/home/u/proj", true, "code"},
      {"code", "/home/u/proj/sub/.", true, "code/sub"},
      {"", "/home/u/proj/a/b", true, "a/b"},
      {"", "/home/u/proj", true, "."},
      {"code", "/home/u/other/f", false, ""},
      {"code", "/home/u/projx/f", false, ""},
  };
  for (const auto& c : cases) {
    s.RemoteDir = c.remote;
    auto got = s.convertPath(c.local);
    ASSERT_EQ(got.ok(), c.ok) << c.local;
    if (c.ok) {
      EXPECT_EQ(*got, c.want) << c.local;
    }
  }
}

class CacheTest : public ::testing::Test {
 protected:
  timedEvent Ev(const std::string& name, uint32_t op) {
    return timedEvent{std::chrono::steady_clock::now(), fswatch::Event{(dir_ / name).string(), op}};
  }
  static std::vector<std::pair<std::string, uint32_t>> Sorted(std::vector<timedEvent> evs) {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (auto& e : evs)
      out.emplace_back(fs::path(e.EventInfo.path).filename().string(), e.EventInfo.op);
    std::sort(out.begin(), out.end());
    return out;
  }
  tests_support::TempDir tmp_{"jovix-cache"};
  const fs::path dir_ = tmp_.path();
};

TEST_F(CacheTest, Coalescing) {
  using fswatch::Create, fswatch::Remove, fswatch::Write, fswatch::Rename;
  struct Case {
    std::vector<uint32_t> ops;
    std::optional<uint32_t> left;  // nothing: the path drops out
  } cases[] = {
      {{Create, Write}, Write},          {{Write, Remove}, Remove},
      {{Remove, Create}, Create},        {{Create, Remove}, std::nullopt},
      {{Create, Write, Remove}, Remove}, {{Rename, Write}, Write},
  };
  for (const auto& c : cases) {
    eventCache cache;
    for (auto op : c.ops) cache.Add(Ev("f", op));
    // f does not exist, so whatever is left is sequential.
    auto seq = Sorted(cache.SequentialEvents());
    if (c.left) {
      ASSERT_EQ(seq.size(), 1u);
      EXPECT_EQ(seq[0].second, *c.left);
    } else {
      EXPECT_TRUE(seq.empty());
    }
    EXPECT_TRUE(cache.ConcurrentEvents().empty());
  }
}

TEST_F(CacheTest, FoldersAndGonePathsAreSequentialFilesConcurrent) {
  fs::create_directory(dir_ / "folder");
  Put(dir_ / "file", "x");
  eventCache cache;
  cache.Add(Ev("folder", fswatch::Create));
  cache.Add(Ev("file", fswatch::Write));
  cache.Add(Ev("gone", fswatch::Remove));
  EXPECT_EQ(Sorted(cache.SequentialEvents()),
            (std::vector<std::pair<std::string, uint32_t>>{{"folder", fswatch::Create},
                                                           {"gone", fswatch::Remove}}));
  EXPECT_EQ(Sorted(cache.ConcurrentEvents()),
            (std::vector<std::pair<std::string, uint32_t>>{{"file", fswatch::Write}}));
}

// Remote commands over the fake deployment's exec socket, which runs real
// programs in a folder of the test.
class RemoteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    remote_dir_ = std::make_unique<tests_support::TempDir>("jovix-remote");
    remote_ = remote_dir_->path();
    auto sample = platform::fsutil::ReadFile(std::string(JOVIX_SOURCE_DIR) +
                                             "/tests/fakedeploy/sample-state.json");
    ASSERT_TRUE(sample.ok());
    std::string state = *sample;
    state.insert(state.find('{') + 1,
                 std::string("\"exec_dirs\": {\"") + kDev + "\": \"" + remote_.string() + "\"},");
    auto f = tests_support::FakeDeploy::Start(state);
    ASSERT_TRUE(f.ok()) << f.error().text();
    fake_ = std::move(*f);
  }
  static void TearDownTestSuite() {
    fake_.reset();
    remote_dir_.reset();
  }
  void SetUp() override {
    ASSERT_NE(fake_, nullptr);
    ASSERT_TRUE(fake_->Reset().ok());
    for (auto& e : fs::directory_iterator(remote_)) fs::remove_all(e.path());
    legacy::ClientOptions o;
    o.BaseURL = fake_->URL();
    o.Token = fake_->token();
    auto c = legacy::NewClient(std::move(o));
    ASSERT_TRUE(c.ok());
    client_ = *c;
    auto ws = client_->WorkspaceByID(ctx_, kDev);
    ASSERT_TRUE(ws.ok()) << ws.error().text();
    sync_.Workspace = *ws;
    sync_.Client = client_;
    sync_.LocalDir = local_.string();
    sync_.RemoteDir = "code";
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    null_.reset(null);
    sync_.OutW = null;
    sync_.ErrW = null;
  }

  static std::unique_ptr<tests_support::FakeDeploy> fake_;
  static std::unique_ptr<tests_support::TempDir> remote_dir_;
  static fs::path remote_;
  tests_support::TempDir local_dir_{"jovix-local"};
  const fs::path local_ = local_dir_.path();
  platform::process::Fd null_;
  Context ctx_;
  std::shared_ptr<legacy::DefaultClient> client_;
  Sync sync_;
};
std::unique_ptr<tests_support::FakeDeploy> RemoteTest::fake_;
std::unique_ptr<tests_support::TempDir> RemoteTest::remote_dir_;
fs::path RemoteTest::remote_;

TEST_F(RemoteTest, RemoteCommandRunsAndReportsExitStatus) {
  ASSERT_TRUE(sync_.remoteCmd(ctx_, "mkdir", {"-p", "code/a b"}).ok());
  EXPECT_TRUE(fs::is_directory(remote_ / "code/a b"));

  Error err = sync_.remoteCmd(ctx_, "sh", {"-c", "echo nope >&2; exit 3"});
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.text(), "sh exit status: 3");

  // Output goes to the given writers.
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  platform::process::Fd r(fds[0]), w(fds[1]);
  Sync s = sync_;
  s.OutW = w.get();
  ASSERT_TRUE(s.remoteCmd(ctx_, "sh", {"-c", "echo hello"}).ok());
  w.reset();
  char buf[64];
  ssize_t n = ::read(r.get(), buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "hello\n");
}

TEST_F(RemoteTest, RemoteCommandDialFailure) {
  Sync s = sync_;
  s.Workspace.id = "no-such-workspace";
  Error err = s.remoteCmd(ctx_, "true", {});
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.text().rfind("dial executor: ", 0), 0u) << err.text();
}

TEST_F(RemoteTest, DeletesAndVanishedRenamesRemoveRemotely) {
  Put(remote_ / "code/dir/inner/f", "x");
  Put(remote_ / "code/file", "y");
  Put(remote_ / "code/keep", "z");
  ASSERT_TRUE(sync_.handleDelete(ctx_, (local_ / "dir").string()).ok());
  EXPECT_FALSE(fs::exists(remote_ / "code/dir"));
  // A rename whose path is gone locally is the old name: removed remotely.
  ASSERT_TRUE(sync_.handleRename(ctx_, (local_ / "file").string()).ok());
  EXPECT_FALSE(fs::exists(remote_ / "code/file"));
  EXPECT_TRUE(fs::exists(remote_ / "code/keep"));
}

TEST_F(RemoteTest, WorkPrintsOneLinePerChange) {
  clog::testing::ColorScope color(false);
  clog::testing::Capture cap;
  Put(remote_ / "code/old.txt", "x");
  const auto now = std::chrono::steady_clock::now();
  sync_.work(ctx_, timedEvent{now, {(local_ / "old.txt").string(), fswatch::Remove}});
  Sync bad = sync_;
  bad.Workspace.id = "no-such-workspace";
  bad.work(ctx_, timedEvent{now, {(local_ / "x.txt").string(), fswatch::Remove}});
  std::string text = cap.Text();
  EXPECT_FALSE(fs::exists(remote_ / "code/old.txt"));
  EXPECT_NE(text.find("success: remove old.txt ("), std::string::npos) << text;
  EXPECT_NE(text.find("error: remove x.txt ("), std::string::npos) << text;
  EXPECT_NE(text.find("): dial executor: "), std::string::npos) << text;
}

TEST_F(RemoteTest, BatchOfRemovalsCancelsCreateThenRemove) {
  Put(remote_ / "code/a", "1");
  Put(remote_ / "code/b", "2");
  auto now = std::chrono::steady_clock::now();
  // "b" was created and removed within the batch: nothing is done for it,
  // so its remote copy stays.
  sync_.workEventGroup(ctx_, {{now, {(local_ / "a").string(), fswatch::Remove}},
                              {now, {(local_ / "b").string(), fswatch::Create}},
                              {now, {(local_ / "b").string(), fswatch::Remove}}});
  EXPECT_FALSE(fs::exists(remote_ / "code/a"));
  EXPECT_TRUE(fs::exists(remote_ / "code/b"));
}

// An "rsync" first on the path for the engine's transfers: it records its
// arguments, one call a line, then runs body. The path is put back after.
class FakeRsync {
 public:
  explicit FakeRsync(const std::string& body) : tmp_("jovix-rsync"), dir_(tmp_.path()) {
    const std::string calls = (dir_ / "calls").string();
    Put(dir_ / "rsync", "#!/bin/sh\necho \"$*\" >> '" + calls + "'\n" + body + "\n");
    fs::permissions(dir_ / "rsync", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    saved_ = path ? path : "";
    ::setenv("PATH", (dir_.string() + ":" + saved_).c_str(), 1);
  }
  ~FakeRsync() { ::setenv("PATH", saved_.c_str(), 1); }
  // Waits (at most 10 s) for a call whose arguments hold text.
  bool WaitForCall(const std::string& text) const {
    for (int i = 0; i < 1000; ++i) {
      if (Slurp(dir_ / "calls").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  tests_support::TempDir tmp_;
  fs::path dir_;
  std::string saved_;
};

TEST_F(RemoteTest, RunAppliesChangesUntilCancelled) {
  FakeRsync rsync("exit 0");
  clog::testing::Capture cap;
  auto [ctx, cancel] = platform::context::WithCancel(platform::context::Background());
  Error got;
  std::jthread run([&, ctx = ctx] { got = sync_.Run(ctx); });
  ASSERT_TRUE(rsync.WaitForCall(local_.string() + "/."));  // the initial transfer
  EXPECT_TRUE(fs::is_directory(remote_ / "code"));
  Put(local_ / "new.txt", "x");
  EXPECT_TRUE(rsync.WaitForCall(":code/new.txt"));
  cancel();
  run.join();
  EXPECT_TRUE(errors::Is(got, platform::context::Canceled)) << got.text();
  EXPECT_NE(cap.Text().find("watching " + local_.string() + " for changes"), std::string::npos);
}

TEST_F(RemoteTest, CancelledRunEndsARunningTransfer) {
  FakeRsync rsync("exec sleep 60");
  clog::testing::Capture cap;
  auto [ctx, cancel] = platform::context::WithCancel(platform::context::Background());
  Error got;
  std::jthread run([&, ctx = ctx] { got = sync_.Run(ctx); });
  ASSERT_TRUE(rsync.WaitForCall(local_.string() + "/."));
  cancel();
  run.join();
  EXPECT_TRUE(errors::Is(got, platform::context::Canceled)) << got.text();
  EXPECT_EQ(cap.Text().find("finished initial sync"), std::string::npos);  // it was killed

  // Cancelled before it starts: the first remote step reports the cancellation.
  EXPECT_TRUE(errors::Is(sync_.Run(ctx), platform::context::Canceled));
}

TEST_F(RemoteTest, VersionOfTheRemoteRsync) {
  auto local = platform::process::Run(Context(), {.argv = {"rsync", "--version"}});
  ASSERT_TRUE(local.ok());
  auto want = ParseProtocolVersion(local->out);
  ASSERT_TRUE(want.ok());
  auto got = sync_.Version(ctx_);
  ASSERT_TRUE(got.ok()) << got.error().text();
  EXPECT_EQ(*got, *want);

  Sync s = sync_;
  s.Workspace.id = "no-such-workspace";
  auto bad = s.Version(ctx_);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text().rfind("dial workspace executor: ", 0), 0u) << bad.error().text();
}

TEST_F(RemoteTest, SingleFileCopies) {
  Put(local_ / "it's.txt", "content\n");
  const std::string src = (local_ / "it's.txt").string();
  fs::create_directories(remote_ / "into");
  struct Case {
    std::string remote;
    fs::path lands;
  } cases[] = {
      {"into", remote_ / "into/it's.txt"},       // an existing folder gets the base name
      {"into/", remote_ / "into/it's.txt"},      // so does a trailing slash
      {"renamed.txt", remote_ / "renamed.txt"},  // a new name is the file itself
      {"$(touch pwned)", remote_ / "$(touch pwned)"},
  };
  for (const auto& c : cases) {
    fs::remove(c.lands);
    ASSERT_TRUE(SingleFile(ctx_, src, c.remote, sync_.Workspace, *client_).ok()) << c.remote;
    EXPECT_EQ(Slurp(c.lands), "content\n") << c.remote;
  }
  EXPECT_FALSE(fs::exists(remote_ / "pwned"));

  Error missing = SingleFile(ctx_, (local_ / "nope").string(), "x", sync_.Workspace, *client_);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.text(),
            "open source file: open " + (local_ / "nope").string() + ": no such file or directory");

  Error failed = SingleFile(ctx_, src, "no/such/dir/x", sync_.Workspace, *client_);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.text().rfind("copy process: ", 0), 0u) << failed.text();
}

}  // namespace
}  // namespace jovix::sync
