// Stream utilities: the reader and connection interfaces the peer-to-peer
// streams, local sockets and downloads share, Bicopy to join two connections
// both ways, and CountReader to count what a download has read so far.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::xio {

class Reader {
 public:
  virtual ~Reader() = default;
  // Up to buf.size() bytes; 0 at the end of the stream. Bytes and an error
  // may not come together: a failed read returns its error only.
  virtual Result<size_t> Read(std::span<char> buf) = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of data or fails; the count is data.size() on success.
  virtual Result<size_t> Write(std::string_view data) = 0;
};

// A connection: one thread may read while another writes, and Close from
// any thread makes a blocked Read or Write return.
class ReadWriteCloser : public Reader, public Writer {
 public:
  virtual Error Close() = 0;
};

// The buffer size of every copy between connections: the largest message a
// data channel takes, so no copied write is ever refused as too large.
inline constexpr size_t kCopyBufferSize = 32768;

// Copies from src into dst until src ends or a read or write fails; returns
// the failure (nothing at the end of src).
Error Copy(Writer& dst, Reader& src);

// Copies both ways between first and second until either direction ends or
// ctx ends, then closes second, then first. There is no half-close: the end
// of one direction ends both. Both copy threads are joined before it returns,
// which relies on Close unblocking the other side's pending Read or Write.
void Bicopy(const Context& ctx, ReadWriteCloser& first, ReadWriteCloser& second);

// A snapshot of a read's progress against a known total.
struct CountProgress {
  int64_t BytesRead = 0;
  double Percent = 0;
  double BytesPerSecond = 0;
  int64_t BytesRemaining = 0;
  // Whole seconds; -1 s when no estimate can be made.
  std::chrono::nanoseconds EstimatedRemaining{0};
  std::chrono::nanoseconds Elapsed{0};
};

// Counts the bytes read through it. Copies share the counter, so one thread
// may read while another asks for the progress.
class CountReader : public Reader {
 public:
  using Clock = std::chrono::steady_clock;

  explicit CountReader(Reader& r) : r_(&r), read_(std::make_shared<std::atomic<int64_t>>(0)) {}

  Result<size_t> Read(std::span<char> buf) override;
  int64_t TotalRead() const { return read_->load(); }
  CountProgress Progress(Clock::time_point start, Clock::time_point now, int64_t total) const;

 private:
  Reader* r_;
  std::shared_ptr<std::atomic<int64_t>> read_;
};

inline CountReader NewCountReader(Reader& r) { return CountReader(r); }

}  // namespace jovix::xio
