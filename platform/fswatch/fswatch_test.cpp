/*
 * Runs real watchers on temporary folders and checks which changes reach the callback. The
 * callback runs on the watcher's thread and stores events in a recorder under a lock, while the
 * test thread changes files and waits for the event it expects. These waits also set the order: a
 * test goes on only when the watcher has handled the step before. That something is not reported
 * is checked after a later event has arrived, not after a pause.
 */
#include "platform/fswatch/fswatch.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace jovix::platform::fswatch {
namespace {

namespace fs = std::filesystem;

class Recorder {
 public:
  void operator()(const Event& e) {
    std::lock_guard lk(m_);
    events_.push_back(e);
    cv_.notify_all();
  }
  // Waits for (path, op); the time limit only keeps a broken watcher from
  // hanging the test.
  bool WaitFor(const std::string& path, uint32_t op) {
    std::unique_lock lk(m_);
    // Events are never removed, so one that arrived before this call satisfies the wait at once.
    return cv_.wait_for(lk, std::chrono::seconds(20), [&] { return Has(path, op); });
  }
  bool Seen(const std::string& path) {
    std::lock_guard lk(m_);
    for (auto& e : events_)
      if (e.path == path) return true;
    return false;
  }
  std::vector<uint32_t> OpsOf(const std::string& path) {
    std::lock_guard lk(m_);
    std::vector<uint32_t> out;
    for (auto& e : events_)
      if (e.path == path) out.push_back(e.op);
    return out;
  }

 private:
  // Expects m_ to be held already and does not lock it, as the mutex is not recursive; the wait
  // calls it with the lock taken.
  bool Has(const std::string& path, uint32_t op) {
    for (auto& e : events_)
      if (e.path == path && e.op == op) return true;
    return false;
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = (base_ / "root").string();
    // Made before the watcher starts, so these folders get their watches from the first walk of
    // the tree.
    fs::create_directories(root_ + "/old/deep");
  }
  // Stops the thread while the recorder it writes to and the watched folder still exist.
  void TearDown() override { watcher_.reset(); }
  void Start(uint32_t ops) {
    auto w = Watcher::Start(root_, ops, [this](const Event& e) { rec_(e); });
    ASSERT_TRUE(w.ok()) << w.error().text();
    watcher_ = std::move(*w);
  }
  static void Append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::app) << text;
  }
  tests_support::TempDir dir_{"jovix-fswatch"};
  const fs::path base_ = dir_.path();
  std::string root_;
  Recorder rec_;
  std::unique_ptr<Watcher> watcher_;
};

// Overflow is left out because it is reported whether asked for or not.
constexpr uint32_t kAll = Create | Remove | Write | Rename;

TEST_F(WatchTest, FileChangesInRootAndExistingSubfolders) {
  Start(kAll);
  const std::string a = root_ + "/a.txt", deep = root_ + "/old/deep/b.txt";
  // Opening creates the file and closing flushes the text, which gives a Create and then a Write.
  Append(a, "1");
  ASSERT_TRUE(rec_.WaitFor(a, Create));
  ASSERT_TRUE(rec_.WaitFor(a, Write));
  Append(deep, "2");
  ASSERT_TRUE(rec_.WaitFor(deep, Create));
  fs::rename(a, root_ + "/c.txt");
  ASSERT_TRUE(rec_.WaitFor(a, Rename));
  ASSERT_TRUE(rec_.WaitFor(root_ + "/c.txt", Rename));
  fs::remove(deep);
  ASSERT_TRUE(rec_.WaitFor(deep, Remove));
}

TEST_F(WatchTest, FoldersCreatedOrMovedInAreWatched) {
  Start(kAll);
  const std::string made = root_ + "/made";
  fs::create_directory(made);
  // By the time this event arrives the new folder has its watch, so the file made next cannot slip
  // past it.
  ASSERT_TRUE(rec_.WaitFor(made, Create));
  Append(made + "/f", "x");
  ASSERT_TRUE(rec_.WaitFor(made + "/f", Create));

  fs::create_directories(base_ / "outside/inner");
  // Coming from outside the tree, the folder is seen only as moved in, and the walk on arrival has
  // to find "inner" as well.
  fs::rename(base_ / "outside", root_ + "/moved");
  ASSERT_TRUE(rec_.WaitFor(root_ + "/moved", Rename));
  Append(root_ + "/moved/inner/g", "y");
  ASSERT_TRUE(rec_.WaitFor(root_ + "/moved/inner/g", Create));
}

TEST_F(WatchTest, FolderMovedAwayIsNoLongerWatched) {
  Start(kAll);
  fs::rename(root_ + "/old", base_ / "gone");
  // The watches below the folder are dropped before this event is sent, so the late file is
  // written with none left on it.
  ASSERT_TRUE(rec_.WaitFor(root_ + "/old", Rename));
  Append((base_ / "gone/deep/late").string(), "z");
  // Changes of one watch arrive in order, so once the marker is in nothing
  // about the moved folder is still on its way.
  Append(root_ + "/marker", "m");
  ASSERT_TRUE(rec_.WaitFor(root_ + "/marker", Create));
  EXPECT_FALSE(rec_.Seen(root_ + "/old/deep/late"));
  EXPECT_FALSE(rec_.Seen((base_ / "gone/deep/late").string()));
}

TEST_F(WatchTest, OnlyAskedKindsAreReported) {
  Start(Remove);
  Append(root_ + "/f", "x");
  fs::remove(root_ + "/f");
  ASSERT_TRUE(rec_.WaitFor(root_ + "/f", Remove));
  // The file was also created and written, but those kinds were not asked for, so a single entry
  // remains.
  EXPECT_EQ(rec_.OpsOf(root_ + "/f"), std::vector<uint32_t>{Remove});
}

TEST_F(WatchTest, RootMayBeALinkToAFolder) {
  const std::string link = (base_ / "link").string();
  fs::create_directory_symlink(root_, link);
  // The watcher is started on the link, and its events name paths through the link rather than the
  // folder behind it.
  root_ = link;
  Start(kAll);
  Append(link + "/old/deep/f", "x");
  ASSERT_TRUE(rec_.WaitFor(link + "/old/deep/f", Create));
}

TEST(Watch, MissingRootFails) {
  // The first watch fails before a thread is started, so the sink is never called.
  auto w = Watcher::Start("/no/such/folder", kAll, [](const Event&) {});
  ASSERT_FALSE(w.ok());
  EXPECT_EQ(w.error().text(), "inotify_add_watch /no/such/folder: no such file or directory");
}

TEST(Watch, OpNames) {
  EXPECT_EQ(OpName(Create), "create");
  EXPECT_EQ(OpName(Remove), "remove");
  EXPECT_EQ(OpName(Write), "write");
  EXPECT_EQ(OpName(Rename), "rename");
}

}  // namespace
}  // namespace jovix::platform::fswatch
