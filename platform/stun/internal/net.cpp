/*
 * Resolves IPv4 addresses and runs non-blocking sockets whose waits end on readiness, at a
 * deadline or with the Context. ConnectTCP takes its socket from Socket, starts the connect and
 * leaves the waiting to WaitFd. WaitFd polls the descriptor together with an eventfd that the
 * Context's callback writes to, so another thread can interrupt a poll in progress.
 */
#include "platform/stun/internal/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace jovix::platform::stun::internal {

const Error ErrWaitTimeout = errors::New("i/o timeout");

Error Errno(const std::string& op, int err) { return errors::New(op + ": " + std::strerror(err)); }

// The first IPv4 result is taken; no service name is passed, so the port is filled in by hand in
// network order.
Result<sockaddr_in> ResolveIPv4(const std::string& host, uint16_t port, bool udp) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = udp ? SOCK_DGRAM : SOCK_STREAM;
  addrinfo* res = nullptr;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
  if (rc != 0 || !res) return errors::New("lookup " + host + ": " + gai_strerror(rc));
  sockaddr_in a{};
  std::memcpy(&a, res->ai_addr, sizeof a);
  freeaddrinfo(res);
  a.sin_port = htons(port);
  return a;
}

std::string AddrText(const sockaddr_in& a) {
  char b[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a.sin_addr, b, sizeof b);
  return std::string(b) + ":" + std::to_string(ntohs(a.sin_port));
}

Clock::time_point Earliest(const Context& ctx, Clock::time_point until) {
  auto d = ctx.Deadline();
  return d && *d < until ? *d : until;
}

Error WaitFd(const Context& ctx, int fd, short events, std::optional<Clock::time_point> until) {
  Fd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake.get() < 0) return Errno("eventfd", errno);
  int wfd = wake.get();
  // reg is declared after wake, so it is destroyed first, while the eventfd it captures is still
  // open.
  auto reg = ctx.OnDone([wfd] {
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wfd, &one, sizeof one);
  });
  for (;;) {
    if (ctx.Done()) return ctx.Err();
    int timeout = -1;
    if (until) {
      // Rounded up, so 0.4 ms left becomes a 1 ms poll rather than an early timeout. The value is
      // recomputed after EINTR, so signals do not extend the wait.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
      if (left <= 0) return ErrWaitTimeout;
      timeout = int(std::min<long>(left, 1 << 30));
    }
    pollfd p[2] = {{fd, events, 0}, {wfd, POLLIN, 0}};
    int n = ::poll(p, 2, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Errno("poll", errno);
    }
    if (p[1].revents) return !ctx.Err().ok() ? ctx.Err() : context::Canceled;
    if (p[0].revents) return {};
  }
}

Result<Fd> Socket(int type) {
  Fd s(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (s.get() < 0) return Errno("socket", errno);
  return s;
}

Result<Fd> ConnectTCP(const Context& ctx, const sockaddr_in& addr, Clock::time_point until) {
  auto s = Socket(SOCK_STREAM);
  if (!s.ok()) return s.error();
  std::string where = "dial tcp " + AddrText(addr);
  if (::connect(s->get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS) return Errno(where, errno);
    if (auto e = WaitFd(ctx, s->get(), POLLOUT, until); !e.ok()) {
      if (e.same(ErrWaitTimeout)) return errors::New(where + ": i/o timeout");
      return e;
    }
    // Writable means the connect has finished, not that it succeeded; SO_ERROR holds the outcome.
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(s->get(), SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) return Errno(where, err);
  }
  // Turns off Nagle's algorithm so small requests leave without delay.
  int one = 1;
  setsockopt(s->get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return std::move(*s);
}

}  // namespace jovix::platform::stun::internal
