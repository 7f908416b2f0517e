/*
 * Checks port parsing, the STUN filter and the sorting of UDP datagrams by sender. The first two
 * work on plain values. The UDP test uses real loopback sockets and the listener's own reader
 * thread, and its steps build on each other: sessions opened early are later written to, timed
 * out, closed and replaced.
 */
#include "service/cli/cmd/tunnel.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

namespace jovix::cmd {
namespace {

using namespace std::chrono_literals;
namespace webrtc = platform::webrtc;

// Leading zeros stay decimal, not octal: "0022" is 22. Range and syntax errors are told apart:
// 65536 is one past the 16-bit limit, while a sign or a trailing space is bad syntax.
TEST(TunnelPorts, DecimalUnsigned16Bit) {
  struct Case {
    const char* in;
    int want;  // -1: fails
    const char* err;
  } cases[] = {
      {"0", 0, nullptr},
      {"22", 22, nullptr},
      {"65535", 65535, nullptr},
      {"0022", 22, nullptr},
      {"65536", -1, R"(strconv.ParseUint: parsing "65536": value out of range)"},
      {"99999999999999999999999", -1,
       R"(strconv.ParseUint: parsing "99999999999999999999999": value out of range)"},
      {"-1", -1, R"(strconv.ParseUint: parsing "-1": invalid syntax)"},
      {"+1", -1, R"(strconv.ParseUint: parsing "+1": invalid syntax)"},
      {"", -1, R"(strconv.ParseUint: parsing "": invalid syntax)"},
      {"stdio ", -1, R"(strconv.ParseUint: parsing "stdio ": invalid syntax)"},
  };
  for (const auto& c : cases) {
    auto r = parsePortArg(c.in);
    if (c.want < 0) {
      ASSERT_FALSE(r.ok()) << c.in;
      EXPECT_EQ(r.error().text(), c.err);
    } else {
      ASSERT_TRUE(r.ok()) << c.in;
      EXPECT_EQ(*r, c.want);
    }
  }
}

TEST(TunnelICEServers, ForcedStunKeepsServersWithAStunURLWhole) {
  auto s = [](std::vector<std::string> urls) {
    webrtc::IceServer v;
    v.urls = urls;
    return v;
  };
  // The colon in "stun:" counts, so "stuns:c:5349" is dropped, as is the server without URLs. The
  // second server has one matching URL and stays with its turn URL too.
  std::vector<webrtc::IceServer> in = {
      s({"turn:a:3478"}),
      s({"turn:b:3478", "stun:b:3478"}),
      s({"stuns:c:5349"}),
      s({"stun:d:3478"}),
      s({}),
  };
  auto out = stunOnly(in);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], in[1]);
  EXPECT_EQ(out[1], in[3]);
  EXPECT_TRUE(stunOnly({}).empty());
}

// SendTo returns void because the ASSERT_ macros need that; Recv returns a string and so reports a
// failed receive as an empty one.
struct UDPClient {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ~UDPClient() { ::close(fd); }
  void SendTo(uint16_t port, std::string_view data) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ASSERT_EQ(::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
              static_cast<ssize_t>(data.size()));
  }
  std::string Recv() {
    char buf[2048];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  }
};

TEST(TunnelUDP, OneSessionPerSenderUntilItIsClosedOrSilent) {
  // Port 0 lets the system pick a free port, so the test cannot clash with a port already in use.
  auto l = udpListener::Listen(0);
  ASSERT_TRUE(l.ok()) << l.error().text();
  UDPClient a, b;
  a.SendTo((*l)->Port(), "a1");
  auto ca = (*l)->Accept();
  ASSERT_TRUE(ca.ok());
  char buf[64];
  auto n = (*ca)->Read(buf);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(std::string(buf, *n), "a1");
  // a2 is sent before b1, so a second session wrongly opened for a would be accepted first and
  // show up as "a2" below.
  a.SendTo((*l)->Port(), "a2");
  b.SendTo((*l)->Port(), "b1");
  auto cb = (*l)->Accept();  // b is new; a's second datagram went to a's session
  ASSERT_TRUE(cb.ok());
  n = (*cb)->Read(buf);
  EXPECT_EQ(std::string(buf, *n), "b1");
  n = (*ca)->Read(buf);
  EXPECT_EQ(std::string(buf, *n), "a2");
  ASSERT_TRUE((*ca)->Write("to a").ok());
  EXPECT_EQ(a.Recv(), "to a");

  // Behind a deadlineConn, a silent sender's read fails once the timeout
  // passes; a datagram that came in time is still read first.
  deadlineConn timed(*cb, 200ms);
  b.SendTo((*l)->Port(), "b2");
  n = timed.Read(buf);
  ASSERT_TRUE(n.ok()) << n.error().text();
  EXPECT_EQ(std::string(buf, *n), "b2");
  auto idle = timed.Read(buf);
  ASSERT_FALSE(idle.ok());
  EXPECT_EQ(idle.error().text(), "read udp: i/o timeout");
  EXPECT_TRUE(timed.Close().ok());
  auto closed = timed.Read(buf);
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().text(), "set read deadline: use of closed network connection");

  // After its session is closed, the sender starts a new one.
  EXPECT_TRUE((*ca)->Close().ok());
  a.SendTo((*l)->Port(), "a3");
  auto again = (*l)->Accept();
  ASSERT_TRUE(again.ok());
  // ca still holds the old session, so its address cannot have been reused, and different pointers
  // mean different sessions.
  EXPECT_NE(again->get(), ca->get());
  n = (*again)->Read(buf);
  EXPECT_EQ(std::string(buf, *n), "a3");

  (*l)->Close();
  EXPECT_FALSE((*l)->Accept().ok());
}

}  // namespace
}  // namespace jovix::cmd
