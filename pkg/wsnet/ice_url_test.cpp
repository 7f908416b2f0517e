/*
 * Checks the URL parser with two tables, one of accepted URLs with the fields they must give and
 * one of inputs it must refuse. Address() is checked on parsed results, with and without brackets.
 */
#include "pkg/wsnet/ice_url.h"

#include <gtest/gtest.h>

namespace jovix::wsnet {
namespace {

TEST(ParseICEURL, DefaultsAndTransports) {
  struct Case {
    const char* raw;
    ICEScheme scheme;
    const char* host;
    uint16_t port;
    ICEProto proto;
  };
  // The rows cover both default ports, both default transports and their overrides by query,
  // upper-case scheme and query, and bracketed hosts with and without a port.
  const Case cases[] = {
      {"stun:host", ICEScheme::kStun, "host", 3478, ICEProto::kUDP},
      {"stuns:host", ICEScheme::kStuns, "host", 5349, ICEProto::kTCP},
      {"turn:host:80", ICEScheme::kTurn, "host", 80, ICEProto::kUDP},
      {"turns:host", ICEScheme::kTurns, "host", 5349, ICEProto::kTCP},
      {"turn:10.0.0.1:3478?transport=tcp", ICEScheme::kTurn, "10.0.0.1", 3478, ICEProto::kTCP},
      {"turns:h:443?transport=udp", ICEScheme::kTurns, "h", 443, ICEProto::kUDP},
      {"TURN:h?transport=TCP", ICEScheme::kTurn, "h", 3478, ICEProto::kTCP},
      {"stun:[::1]:19302", ICEScheme::kStun, "::1", 19302, ICEProto::kUDP},
      {"turn:[2001:db8::1]", ICEScheme::kTurn, "2001:db8::1", 3478, ICEProto::kUDP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    auto u = ParseICEURL(c.raw);
    // Must be fatal, because the lines below read the parsed value.
    ASSERT_TRUE(u.ok()) << u.error().text();
    EXPECT_EQ(u->scheme, c.scheme);
    EXPECT_EQ(u->host, c.host);
    EXPECT_EQ(u->port, c.port);
    EXPECT_EQ(u->proto, c.proto);
  }
  EXPECT_EQ(ParseICEURL("stun:[::1]:5")->Address(), "[::1]:5");
  EXPECT_EQ(ParseICEURL("turn:h")->Address(), "h:3478");
}

TEST(ParseICEURL, Refused) {
  // The inputs fail at different steps: "" has no colon, 99999 parses but is out of range, and
  // "turn:[[x]" is caught only by the host's character check.
  for (const char* raw :
       {"", "host:3478", "http://x", "stun:", "turn:", "stun:host?transport=tcp",
        "turn:host?transport=sctp", "turn:host?", "turn:host:0", "turn:host:99999", "turn:host:x",
        "stun://host", "stun:a:b:c", "stun:[::1", "stun:[::1]x", "turn:host:", "turn:[[x]",
        "turn:[[f]:4", "stun:a]b"}) {
    EXPECT_FALSE(ParseICEURL(raw).ok()) << raw;
  }
}

}  // namespace
}  // namespace jovix::wsnet
