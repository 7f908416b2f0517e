// Arbitrary text as an ICE server URL: a parsed URL written back in its
// plain form ("turn:host:port?transport=tcp") parses to the same scheme,
// host, port and transport.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/wsnet/ice_url.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace wsnet = jovix::wsnet;
using jovix::fuzz::Fail;

std::string Write(const wsnet::ICEURL& u) {
  static const char* const kSchemes[] = {"stun", "stuns", "turn", "turns"};
  std::string s = std::string(kSchemes[static_cast<int>(u.scheme)]) + ":" + u.Address();
  if (u.turn()) s += u.proto == wsnet::ICEProto::kTCP ? "?transport=tcp" : "?transport=udp";
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto u = wsnet::ParseICEURL(in);
  if (!u.ok()) return 0;
  if (u->port == 0 || u->host.empty()) Fail("parsed URL without host or port", in);
  if (!u->turn() && u->proto != (u->secure() ? wsnet::ICEProto::kTCP : wsnet::ICEProto::kUDP)) {
    Fail("stun URL with another transport", in);
  }
  std::string text = Write(*u);
  auto back = wsnet::ParseICEURL(text);
  if (!back.ok()) Fail("written URL does not parse", text);
  if (back->scheme != u->scheme || back->host != u->host || back->port != u->port ||
      back->proto != u->proto) {
    Fail("written URL parses to another one", text);
  }
  return 0;
}
