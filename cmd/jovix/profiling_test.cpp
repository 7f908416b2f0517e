/*
 * Exercises ProfilingServer over real loopback sockets: its pages and the 404, the log line when
 * the port is taken, and shutdown with an unfinished request. The servers meant to run are started
 * on port 0 and reached through Port(), so no fixed port has to be free.
 */
#include "cmd/jovix/profiling.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "tests/support/loopback.h"

namespace jovix::entry {
namespace {

// Reads until the server closes the connection, which it does after one response, so
// Content-Length needs no parsing. A failed connect returns plain text that none of the status
// checks match.
std::string Get(uint16_t port, const std::string& path) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return "connect failed";
  }
  std::string req = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return out;
}

TEST(ProfilingServer, ServesTheIndexOnLoopback) {
  auto srv = ProfilingServer::Start(0);
  ASSERT_TRUE(srv);
  std::string index = Get(srv->Port(), "/debug/pprof/");
  EXPECT_EQ(index.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << index;
  EXPECT_NE(index.find("threads: "), std::string::npos);
  std::string threads = Get(srv->Port(), "/debug/pprof/goroutine?debug=1");
  // On Linux the main thread's id equals the process id, so its entry must be in the list.
  EXPECT_NE(threads.find("thread " + std::to_string(::getpid())), std::string::npos);
  EXPECT_EQ(Get(srv->Port(), "/cmdline").rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u);
}

TEST(ProfilingServer, PortTakenIsOneLogLine) {
  tests_support::LoopbackSocket taken;
  ASSERT_GE(taken.fd(), 0);
  uint16_t port = taken.port();
  int p[2];
  // Non-blocking, so that a missing log line fails the read instead of hanging the test.
  ASSERT_EQ(::pipe2(p, O_CLOEXEC | O_NONBLOCK), 0);
  EXPECT_FALSE(ProfilingServer::Start(port, p[1]));
  char buf[512];
  ssize_t n = ::read(p[0], buf, sizeof buf);
  ASSERT_GT(n, 0);
  std::string line(buf, static_cast<size_t>(n));
  EXPECT_TRUE(std::regex_match(
      line, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d listen tcp 127\.0\.0\.1:)" +
                       std::to_string(port) + R"(: bind: address already in use\n)")))
      << line;
  ::close(p[0]);
  ::close(p[1]);
}

TEST(ProfilingServer, StopsWhileAClientHoldsAConnection) {
  auto srv = ProfilingServer::Start(0);
  ASSERT_TRUE(srv);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(srv->Port());
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ::send(fd, "GET /", 5, MSG_NOSIGNAL);  // never finishes its request
  // The request lacks its blank line, so the server can be waiting for more; the stop pipe ends
  // that wait without the request timeout having to run out.
  srv.reset();                           // must not wait for the client
  ::close(fd);
}

}  // namespace
}  // namespace jovix::entry
