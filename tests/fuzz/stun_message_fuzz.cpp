// Arbitrary bytes through the STUN message parser, its attribute readers and
// integrity checks, and the stream framer that cuts TCP/TLS input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/stun/internal/stream_framer.h"
#include "platform/stun/message.h"

using namespace jovix::platform::stun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  if (auto m = Message::Parse(in); m.ok()) {
    auto key = LongTermKey("u", "r", "p");
    (void)m->CheckIntegrity(key);
    (void)m->CheckFingerprint();
    (void)m->GetErrorCode();
    (void)m->GetXorAddress(attr::XorMappedAddress);
    (void)m->GetAddress(attr::MappedAddress);
    (void)m->GetString(attr::Nonce);
    if (m->Encode().size() != size) __builtin_trap();
  }
  internal::StreamFramer f;
  size_t half = size / 2;
  f.Feed(in.subspan(0, half));
  f.Feed(in.subspan(half));
  for (int i = 0; i < 64; ++i) {
    auto next = f.Next();
    if (!next.ok() || next->empty()) break;
    (void)Message::Parse(*next);
  }
  return 0;
}
