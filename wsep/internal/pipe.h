// A synchronous in-memory pipe: a write returns once readers have taken all
// of its bytes, closing the writer end gives readers the end of the stream,
// and closing the reader end fails pending and later writes.
#pragma once

#include <condition_variable>
#include <mutex>
#include <span>
#include <string_view>

#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::wsep {

extern const Error ErrClosedPipe;  // "io: read/write on closed pipe"

class pipe {
 public:
  // Blocks until every byte is read, the reader closes, the writer end is
  // closed meanwhile, or ctx ends.
  Error Write(const Context& ctx, std::string_view p);
  Result<size_t> Read(std::span<char> buf);
  void CloseWrite();
  void CloseRead();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::string_view pending_;
  bool writing_ = false;
  bool wclosed_ = false;
  bool rclosed_ = false;
};

}  // namespace jovix::wsep
