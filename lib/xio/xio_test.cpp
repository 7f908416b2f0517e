/*
 * Tests Bicopy over real socket pairs and CountReader over scripted reads. In the Bicopy tests the
 * test plays the two remote peers while Bicopy runs on its own thread with the near ends; each
 * SockConn logs its Close in a shared, locked list, which shows the closing order. The CountReader
 * tests feed in fixed results and made-up times, so the expected figures do not depend on the
 * clock.
 */
#include "lib/xio/xio.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jovix::xio {
namespace {

using namespace std::chrono_literals;

// One end of a socket pair as a connection; Close shuts the socket down,
// which wakes a read blocked on it.
class SockConn : public ReadWriteCloser {
 public:
  SockConn(int fd, std::string name, std::vector<std::string>* closes, std::mutex* mu)
      : fd_(fd), name_(std::move(name)), closes_(closes), mu_(mu) {}
  // The descriptor is released only here, not in Close, so its number cannot be reused while
  // another thread is still reading from it.
  ~SockConn() override { ::close(fd_); }
  Result<size_t> Read(std::span<char> buf) override {
    ssize_t n = ::read(fd_, buf.data(), buf.size());
    if (n < 0) return Error(platform::errors::New(std::strerror(errno)));
    // At the end of the stream read gives 0, which is also the Reader's mark for the end.
    return static_cast<size_t>(n);
  }
  Result<size_t> Write(std::string_view data) override {
    size_t off = 0;
    while (off < data.size()) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed peer into an error instead of a SIGPIPE that would end the process.
      ssize_t n = ::send(fd_, data.data() + off, data.size() - off, MSG_NOSIGNAL);
      if (n < 0) return Error(platform::errors::New(std::strerror(errno)));
      off += static_cast<size_t>(n);
    }
    return data.size();
  }
  Error Close() override {
    ::shutdown(fd_, SHUT_RDWR);
    std::lock_guard lk(*mu_);
    closes_->push_back(name_);
    return {};
  }

 private:
  int fd_;
  std::string name_;
  std::vector<std::string>* closes_;
  std::mutex* mu_;
};

struct Fixture {
  std::mutex mu;
  std::vector<std::string> closes;
  // The far ends, used as plain descriptors; the fixture closes them itself.
  int first_peer = -1, second_peer = -1;
  std::unique_ptr<SockConn> first, second;

  Fixture() {
    int a[2], b[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, a), 0);
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, b), 0);
    first = std::make_unique<SockConn>(a[0], "first", &closes, &mu);
    second = std::make_unique<SockConn>(b[0], "second", &closes, &mu);
    first_peer = a[1];
    second_peer = b[1];
  }
  ~Fixture() {
    ::close(first_peer);
    ::close(second_peer);
  }
  // Reads from a peer end until n bytes or the end.
  static std::string ReadN(int fd, size_t n) {
    std::string out;
    char buf[4096];
    while (out.size() < n) {
      // Blocks until something arrives and takes up to 4096 bytes at a time, so the result can be
      // longer than n if the peer sent more.
      ssize_t r = ::read(fd, buf, sizeof buf);
      if (r <= 0) break;
      out.append(buf, static_cast<size_t>(r));
    }
    return out;
  }
  static std::string ReadAll(int fd) { return ReadN(fd, SIZE_MAX); }
};

TEST(Bicopy, CarriesBothWaysAndEndsBothWhenOneSideEnds) {
  Fixture f;
  std::jthread run([&] { Bicopy(platform::context::Background(), *f.first, *f.second); });

  ASSERT_EQ(::write(f.first_peer, "hello", 5), 5);
  EXPECT_EQ(Fixture::ReadN(f.second_peer, 5), "hello");
  // Larger than kCopyBufferSize, so the copy needs at least seven rounds (200000 / 32768 is about
  // 6.1).
  std::string big(200000, 'x');
  // Sent from its own thread: a blocking send this large could fill the socket buffers and wait
  // for the reads below.
  std::jthread writer(
      [&] { ASSERT_EQ(::send(f.second_peer, big.data(), big.size(), 0), (ssize_t)big.size()); });
  EXPECT_EQ(Fixture::ReadN(f.first_peer, big.size()), big);
  writer.join();

  // The first connection reaches its end: both are closed, second first,
  // although second could still have sent more.
  ::shutdown(f.first_peer, SHUT_WR);
  // Bicopy has returned once this join does, so the list of closes is final.
  run.join();
  {
    std::lock_guard lk(f.mu);
    EXPECT_EQ(f.closes, (std::vector<std::string>{"second", "first"}));
  }
  EXPECT_EQ(Fixture::ReadAll(f.second_peer), "");
  EXPECT_EQ(Fixture::ReadAll(f.first_peer), "");
}

TEST(Bicopy, EndsWithTheContextAndClosesBoth) {
  Fixture f;
  auto [ctx, cancel] = platform::context::WithCancel(platform::context::Background());
  std::jthread run([&, ctx = ctx] { Bicopy(ctx, *f.first, *f.second); });
  // One byte goes through first, to prove that the copy was running before the cancel.
  ASSERT_EQ(::write(f.second_peer, "x", 1), 1);
  EXPECT_EQ(Fixture::ReadN(f.first_peer, 1), "x");
  cancel();
  run.join();
  std::lock_guard lk(f.mu);
  EXPECT_EQ(f.closes, (std::vector<std::string>{"second", "first"}));
}

// A reader that hands out a script of results.
class ScriptReader : public Reader {
 public:
  std::vector<Result<size_t>> script;
  size_t next = 0;
  Result<size_t> Read(std::span<char> buf) override {
    // A script that has run out reads as the end of the stream.
    if (next >= script.size()) return size_t{0};
    auto r = script[next++];
    // The fill is limited to the buffer but the returned count is not, so scripted counts must fit
    // the buffer the test passes.
    if (r.ok()) std::memset(buf.data(), 'a', std::min(*r, buf.size()));
    return r;
  }
};

TEST(CountReader, CountsEveryReadAndPassesResultsThrough) {
  ScriptReader inner;
  // The failed read adds nothing to the count, so the total is 3 + 4 = 7.
  inner.script = {size_t{3}, size_t{4}, Error(platform::errors::New("boom")), size_t{0}};
  auto cr = NewCountReader(inner);
  CountReader copy = cr;  // copies share the counter
  char buf[8];
  EXPECT_EQ(*cr.Read(buf), 3u);
  EXPECT_EQ(*cr.Read(buf), 4u);
  auto failed = cr.Read(buf);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text(), "boom");
  EXPECT_EQ(*cr.Read(buf), 0u);
  EXPECT_EQ(cr.TotalRead(), 7);
  EXPECT_EQ(copy.TotalRead(), 7);
}

TEST(CountReader, Progress) {
  using namespace std::chrono;
  // In the first row 1000 bytes in 4 s is 250 a second, and the 4000 left take 16 s. A rate of
  // 0.75 is cut to 0 whole bytes, which gives the -1 s of no estimate.
  struct Case {
    const char* name;
    int64_t read;
    nanoseconds elapsed;
    int64_t total;
    double rate;
    int64_t remaining;
    nanoseconds estimate;
    double percent;
  } cases[] = {
      {"quarter way", 1000, 4s, 5000, 250, 4000, 16s, 20},
      {"nothing read", 0, 4s, 5000, 0, 5000, -1s, 0},
      {"under one byte a second", 3, 4s, 5000, 0.75, 4997, -1s, 0.06},
      {"more than the total", 6000, 2s, 5000, 3000, 0, 0s, 120},
      {"no time passed", 10, 0s, 100, 0, 90, -1s, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptReader inner;
    if (c.read) inner.script = {static_cast<size_t>(c.read)};
    auto cr = NewCountReader(inner);
    // One byte more than is read, so the buffer is not empty in the row that reads nothing.
    std::vector<char> buf(static_cast<size_t>(c.read) + 1);
    (void)cr.Read(buf);
    auto start = CountReader::Clock::now();
    auto p = cr.Progress(start, start + c.elapsed, c.total);
    EXPECT_EQ(p.BytesRead, c.read);
    EXPECT_DOUBLE_EQ(p.BytesPerSecond, c.rate);
    EXPECT_EQ(p.BytesRemaining, c.remaining);
    EXPECT_EQ(p.EstimatedRemaining, c.estimate);
    EXPECT_NEAR(p.Percent, c.percent, 1e-9);
    EXPECT_EQ(p.Elapsed, c.elapsed);
  }
}

}  // namespace
}  // namespace jovix::xio
