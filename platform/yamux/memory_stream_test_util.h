// Test helper: a ByteStream that yields a fixed input in small chunks, then
// EOF, and swallows whatever is written. Feeds arbitrary bytes to a session.
#pragma once

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/yamux/byte_stream.h"

namespace jovix::platform::yamux {

class MemoryStream : public ByteStream {
 public:
  explicit MemoryStream(std::vector<uint8_t> input, size_t chunk = 7)
      : in_(std::move(input)), chunk_(chunk) {}
  Result<size_t> Read(const Context& ctx, std::span<uint8_t> buf) override {
    std::lock_guard lk(mu_);
    if (closed_) return errors::New("closed");
    if (ctx.Done()) return ctx.Err();
    if (off_ >= in_.size()) return ErrEOF;
    size_t n = std::min({buf.size(), in_.size() - off_, chunk_});
    std::memcpy(buf.data(), in_.data() + off_, n);
    off_ += n;
    return n;
  }
  Error Write(const Context&, std::span<const uint8_t> buf) override {
    std::lock_guard lk(mu_);
    if (closed_) return errors::New("closed");
    written_ += buf.size();
    return {};
  }
  Error Close() override {
    std::lock_guard lk(mu_);
    closed_ = true;
    return {};
  }

 private:
  std::mutex mu_;
  std::vector<uint8_t> in_;
  size_t chunk_;
  size_t off_ = 0;
  size_t written_ = 0;
  bool closed_ = false;
};

}  // namespace jovix::platform::yamux
