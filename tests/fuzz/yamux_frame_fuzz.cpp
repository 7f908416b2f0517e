// Feeds arbitrary bytes to a yamux server session as the peer's side of the
// connection, accepting and using streams until the session ends.
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/yamux/memory_stream_test_util.h"
#include "platform/yamux/session.h"

using namespace jovix;
using namespace jovix::platform::yamux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Config cfg;
  cfg.EnableKeepAlive = false;
  cfg.AcceptBacklog = 4;
  size_t chunk = size > 0 ? 1 + data[0] % 16 : 1;
  auto s = Session::Server(
      std::make_unique<MemoryStream>(std::vector<uint8_t>(data, data + size), chunk), cfg);
  if (!s.ok()) return 0;
  std::vector<std::jthread> users;
  for (;;) {
    auto st = (*s)->Accept(Context());
    if (!st.ok()) break;
    users.emplace_back([st = *st] {
      uint8_t buf[64];
      auto [ctx, cancel] = platform::context::WithTimeout(Context(), std::chrono::milliseconds(50));
      // Any of these may fail on fuzzed input; only crashes and hangs count.
      if (st->Read(ctx, buf).ok()) (void)st->Write(ctx, std::span(buf, 4));
      (void)st->Close();
    });
  }
  users.clear();
  (void)(*s)->Close();
  return 0;
}
