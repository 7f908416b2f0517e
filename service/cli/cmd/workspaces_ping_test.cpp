/*
 * Checks the scheme filter behind the ping command, covering which servers survive each set of
 * schemes and how a malformed URL is reported.
 */
#include "service/cli/cmd/workspaces_ping.h"

#include <gtest/gtest.h>

namespace jovix::cmd {
namespace {

namespace webrtc = platform::webrtc;

webrtc::IceServer server(std::vector<std::string> urls) {
  webrtc::IceServer s;
  s.urls = urls;
  return s;
}

TEST(PingICEServers, KeepsServersWhoseEveryURLHasAnAcceptedScheme) {
  std::vector<webrtc::IceServer> in = {
      server({"stun:a:3478"}),
      server({"stun:b:3478", "turn:b:3478"}),
      server({"turns:c:5349"}),
      server({}),
  };
  struct Case {
    std::set<std::string> schemes;
    // Indices into in, in order, so the test also fixes that filtering preserves the order of the
    // servers.
    std::vector<size_t> kept;
  } cases[] = {
      {{"stun", "stuns", "turn", "turns"}, {0, 1, 2, 3}},
      {{"stun"}, {0, 3}},
      {{"turn", "turns"}, {2, 3}},
      {{"stuns"}, {3}},
  };
  for (const auto& c : cases) {
    auto out = selectICEServers(in, c.schemes);
    ASSERT_TRUE(out.ok()) << out.error().text();
    ASSERT_EQ(out->size(), c.kept.size());
    for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ((*out)[i], in[c.kept[i]]);
  }
  // The valid server comes first, showing that one bad URL fails the whole call.
  auto bad = selectICEServers({server({"stun:a:3478"}), server({"http://x"})}, {"stun"});
  ASSERT_FALSE(bad.ok());
  // rfind from position 0 is a prefix test; the parser's own wording after it is left open.
  EXPECT_EQ(bad.error().text().rfind("parse url \"http://x\": ", 0), 0u) << bad.error().text();
}

}  // namespace
}  // namespace jovix::cmd
