// Cuts a byte stream (TCP, TLS) into whole STUN messages using the length in
// each header; a header that is not STUN is an error, never a resync guess.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/errors/errors.h"

namespace jovix::platform::stun::internal {

class StreamFramer {
 public:
  void Feed(std::span<const uint8_t> bytes) { buf_.insert(buf_.end(), bytes.begin(), bytes.end()); }
  // The next whole message, an empty vector when more bytes are needed, or an
  // error when the stream does not carry STUN.
  Result<std::vector<uint8_t>> Next();

 private:
  std::vector<uint8_t> buf_;
};

}  // namespace jovix::platform::stun::internal
