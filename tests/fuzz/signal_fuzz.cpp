// Arbitrary bytes as the signalling stream between client and agent: the
// first line is a proxy channel's protocol, the rest a stream of messages
// read in small pieces the way both sides read them. Each message writes to
// JSON that decodes and writes the same, its masked form for logs is JSON
// with every credential masked, and its ICE server URLs go through the ICE
// URL parser. An address a message permits, asked for again in its written
// form, is permitted as the same address.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/wsnet/ice_url.h"
#include "pkg/wsnet/signal.h"
#include "platform/json/decoder.h"
#include "slog/field.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace json = jovix::platform::json;
namespace wsnet = jovix::wsnet;
using jovix::fuzz::Fail;

void Check(const wsnet::BrokerMessage& m, std::string_view protocol) {
  auto out = json::Marshal(m);
  if (!out.ok()) Fail("decoded message does not write", "");
  wsnet::BrokerMessage again;
  if (!json::Unmarshal(*out, again).ok()) Fail("written message does not decode", *out);
  auto out2 = json::Marshal(again);
  if (!out2.ok() || *out2 != *out) Fail("written message changes on another trip", *out);

  auto masked = wsnet::maskedMessage{m}.MarshalJSON();
  if (!masked.ok()) Fail("masked message does not write", *out);
  wsnet::BrokerMessage shown;
  if (!json::Unmarshal(*masked, shown).ok()) Fail("masked message does not decode", *masked);
  if (shown.Servers.size() != m.Servers.size()) Fail("masking changes the servers", *masked);
  const std::string hidden = "\"" + jovix::slog::Mask("x") + "\"";
  for (size_t i = 0; i < m.Servers.size(); ++i) {
    if (!m.Servers[i].credential.empty() && shown.Servers[i].credential.text != hidden) {
      Fail("a credential shows in the masked message", *masked);
    }
    for (const auto& u : m.Servers[i].urls) (void)wsnet::ParseICEURL(u);
  }

  auto addr = m.getAddress(protocol);
  if (!addr.ok()) return;
  std::string written = addr->network + ":" + addr->address;
  auto back = m.getAddress(written);
  if (!back.ok()) Fail("a permitted address is refused in its written form", written);
  if (back->network != addr->network || back->address != addr->address)
    Fail("written address changes", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nl = in.find('\n');
  std::string_view protocol = nl == std::string_view::npos ? in : in.substr(0, nl);
  std::string_view stream = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
  (void)wsnet::maskedBrokerURL(protocol);
  size_t piece = 1 + size % 7;
  json::Decoder dec([&](char* buf, size_t cap) -> jovix::Result<size_t> {
    size_t n = std::min({cap, piece, stream.size()});
    std::copy_n(stream.data(), n, buf);
    stream.remove_prefix(n);
    return n;
  });
  for (int i = 0; i < 16; ++i) {
    wsnet::BrokerMessage m;
    if (!dec.Decode(m).ok()) break;
    Check(m, protocol);
  }
  wsnet::DialChannelResponse r;
  if (json::Unmarshal(in, r).ok()) {
    (void)r.AsError();
    auto out = json::Marshal(r);
    wsnet::DialChannelResponse again;
    if (!out.ok() || !json::Unmarshal(*out, again).ok() || !(again == r))
      Fail("channel answer changes on a trip", in);
  }
  return 0;
}
