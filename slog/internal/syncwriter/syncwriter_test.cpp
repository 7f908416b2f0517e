/*
 * Drives Writer against fake destinations and real descriptors, checking both what reaches the
 * destination and what reaches the report function. Chunky makes interleaving visible, Failing
 * yields a chosen errno, and Reports collects the reported lines. A Reports object must outlive
 * the writers built from its fn(), since the callback holds a bare pointer to it; the tests
 * declare it first for that reason.
 */
#include "slog/internal/syncwriter/syncwriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "tests/support/capture_fd.h"

namespace jovix::syncwriter {
namespace {

// Appends each write a few bytes at a time, yielding in between, so writes
// that are not serialised would interleave.
class Chunky : public Destination {
 public:
  platform::errors::Error Write(std::string_view bytes) override {
    // The first line of a thread in the test below is 58 bytes, so it goes out as 19 pieces of 3
    // bytes and one of 1, with a yield after each.
    while (!bytes.empty()) {
      size_t n = std::min<size_t>(3, bytes.size());
      {
        // Held for one piece only: it keeps the string itself intact and leaves whole entries to
        // the lock in Writer.
        std::lock_guard lk(mu);
        text.append(bytes.substr(0, n));
      }
      bytes.remove_prefix(n);
      std::this_thread::yield();
    }
    return {};
  }
  std::mutex mu;
  std::string text;
};

// Fails every call with the given errno, like a file would, but is no file.
class Failing : public Destination {
 public:
  explicit Failing(int code) : code(code) {}
  platform::errors::Error Write(std::string_view) override { return Sys("write"); }
  bool CanSync() const override { return true; }
  platform::errors::Error Sync() override { return Sys("sync"); }
  platform::errors::Error Sys(const char* op) const {
    return platform::errors::FromPayload(std::make_shared<const SysError>(op, "thing", code),
                                         std::source_location{});
  }
  int code;
};

struct Reports {
  Writer::Errorf fn() {
    return [this](const std::string& s) {
      std::lock_guard lk(mu);
      lines.push_back(s);
    };
  }
  std::mutex mu;
  std::vector<std::string> lines;
};

TEST(Writer, ConcurrentWritesStayWhole) {
  auto dest = std::make_shared<Chunky>();
  Writer w(dest);
  constexpr int kThreads = 8, kEach = 200;
  {
    // The inner scope joins the threads at its end, so dest->text can be read below without its
    // lock.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&w, t] {
        for (int i = 0; i < kEach; ++i) {
          std::string line = "thread " + std::to_string(t) + " entry " + std::to_string(i) + " " +
                             std::string(40, static_cast<char>('a' + t)) + "\n";
          w.Write("test", line);
        }
      });
    }
  }
  std::vector<int> next(kThreads, 0);
  size_t pos = 0, count = 0;
  while (pos < dest->text.size()) {
    size_t end = dest->text.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    std::string line = dest->text.substr(pos, end - pos);
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d entry %d", &t, &i), 2) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    // next[t] is the entry number due from thread t: one thread's lines must keep their order,
    // while lines of different threads may alternate freely.
    EXPECT_EQ(i, next[t]++) << line;
    // The last 41 characters are a blank and the thread's letter 40 times, so a line spliced from
    // two threads fails here even if its start parses.
    EXPECT_EQ(line.substr(line.size() - 41), " " + std::string(40, static_cast<char>('a' + t)))
        << line;
    pos = end + 1;
    ++count;
  }
  EXPECT_EQ(count, static_cast<size_t>(kThreads * kEach));
}

TEST(Writer, FailedWriteIsReportedOncePerEntry) {
  // Writing to a descriptor opened read-only fails with EBADF, even for root.
  int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  Reports r;
  Writer w(std::make_shared<File>(fd, "/dev/null", true), r.fn());
  w.Write("sloghuman", "one\n");
  w.Write("sloghuman", "two\n");
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0], "sloghuman: failed to write entry: write /dev/null: Bad file descriptor");
}

TEST(Writer, SyncIgnoresOnlyTheHarmlessFileFailures) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  Reports r;
  {
    // fsync of a pipe fails with EINVAL, of a closed descriptor with EBADF.
    Writer pipe(std::make_shared<File>(p[1], "pipe", true), r.fn());
    pipe.Sync("sloghuman");
    // The number is far above what a test process opens, so it stands for a closed descriptor;
    // false leaves it unowned.
    Writer closed(std::make_shared<File>(987654, "closed", false), r.fn());
    closed.Sync("sloghuman");
    EXPECT_TRUE(r.lines.empty());
  }
  ::close(p[0]);

  // A regular file syncs without a report.
  char path[] = "/tmp/syncwriter_test_XXXXXX";
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  Writer file(std::make_shared<File>(fd, path, true), r.fn());
  file.Write("sloghuman", "x\n");
  file.Sync("sloghuman");
  EXPECT_TRUE(r.lines.empty());

  // The same failure from something that is not a file is reported.
  Writer other(std::make_shared<Failing>(EINVAL), r.fn());
  other.Sync("sloghuman");
  Writer eio(std::make_shared<Failing>(EIO), r.fn());
  eio.Sync("sloghuman");
  ASSERT_EQ(r.lines.size(), 2u);
  // rfind from position 0 is a prefix test, so text after the errno message is left open.
  EXPECT_EQ(r.lines[0].rfind("failed to sync sloghuman: sync thing: Invalid argument", 0), 0u)
      << r.lines[0];
  EXPECT_EQ(r.lines[1].rfind("failed to sync sloghuman: sync thing: Input/output error", 0), 0u)
      << r.lines[1];

  // Destinations that cannot sync are left alone.
  Writer chunky(std::make_shared<Chunky>(), r.fn());
  // Chunky overrides neither CanSync nor Sync, so the inherited defaults apply and the two reports
  // above stay the only ones.
  chunky.Sync("sloghuman");
  EXPECT_EQ(r.lines.size(), 2u);
}

TEST(Writer, DefaultReportGoesToStandardError) {
  std::string got = tests_support::CaptureFd([] {
    Writer w(std::make_shared<Failing>(ENOSPC));
    w.Write("sloghuman", "entry\n");
  });
  EXPECT_EQ(got, "sloghuman: failed to write entry: write thing: No space left on device\n");
}

}  // namespace
}  // namespace jovix::syncwriter
