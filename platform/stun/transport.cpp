/*
 * Carries STUN messages over plain UDP and TCP sockets. Both transports try the system call first
 * and wait in internal::WaitFd only when the socket is not ready, so a context or a deadline can
 * end the wait. UDP maps one datagram to one message and filters by sender, while TCP loops over
 * partial writes and rebuilds messages from the byte stream with a framer. The dial functions
 * resolve the host, prepare the socket and move it into the transport, which owns it from then on.
 */
#include "platform/stun/transport.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/stun/internal/net.h"
#include "platform/stun/internal/stream_framer.h"

namespace jovix::platform::stun {

// A shared sentinel: callers recognise it with same(), so the transports return this object for an
// expired deadline instead of building a new error.
const Error ErrReceiveTimeout = errors::New("receive timeout");

namespace {

using internal::Errno;
using internal::Fd;

// Larger than any UDP payload over IPv4 (65507 bytes), so a datagram is never cut short.
constexpr size_t kMaxDatagram = 65536;

class UDPTransport : public Transport {
 public:
  UDPTransport(Fd fd, sockaddr_in peer) : fd_(std::move(fd)), peer_(peer) {}

  Error Send(const Context& ctx, std::span<const uint8_t> msg) override {
    for (;;) {
      // Checked before every attempt, including those after an interrupted call or a wait, because
      // sendto itself knows nothing of the context.
      if (ctx.Done()) return ctx.Err();
      auto n = ::sendto(fd_.get(), msg.data(), msg.size(), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
      // A datagram is sent whole or not at all, so there is no remainder to handle as in
      // TCPTransport::Send.
      if (n >= 0) return {};
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (auto e = internal::WaitFd(ctx, fd_.get(), POLLOUT, Clock::now() + kDialTimeout);
            !e.ok())
          return e;
        continue;
      }
      return Errno("write udp " + Remote(), errno);
    }
  }

  Result<std::vector<uint8_t>> Receive(const Context& ctx, Clock::time_point until) override {
    std::vector<uint8_t> buf(kMaxDatagram);
    for (;;) {
      sockaddr_in from{};
      // Reset on each round, because recvfrom overwrites it with the length of the sender's
      // address.
      socklen_t flen = sizeof from;
      // Reading comes before waiting, so a datagram already queued is returned even when the
      // deadline has passed.
      auto n = ::recvfrom(fd_.get(), buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from),
                          &flen);
      // Zero counts as success here: an empty datagram is legal in UDP and is returned as an empty
      // vector, unlike TCP, where zero means the end of the stream.
      if (n >= 0) {
        // Datagrams from anyone but the server are not ours to read.
        if (from.sin_addr.s_addr != peer_.sin_addr.s_addr || from.sin_port != peer_.sin_port)
          continue;
        buf.resize(size_t(n));
        return buf;
      }
      if (errno == EINTR) continue;
      // An ICMP error from an earlier datagram says nothing about this one:
      // keep waiting, as an unconnected socket does.
      if (errno == ECONNREFUSED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return Errno("read udp " + Remote(), errno);
      if (auto e = internal::WaitFd(ctx, fd_.get(), POLLIN, until); !e.ok()) {
        return e.same(internal::ErrWaitTimeout) ? ErrReceiveTimeout : e;
      }
    }
  }

  bool Reliable() const override { return false; }
  std::string Network() const override { return "udp"; }
  std::string Remote() const override { return internal::AddrText(peer_); }

 private:
  Fd fd_;
  sockaddr_in peer_;
};

class TCPTransport : public Transport {
 public:
  TCPTransport(Fd fd, sockaddr_in peer) : fd_(std::move(fd)), peer_(peer) {}

  Error Send(const Context& ctx, std::span<const uint8_t> msg) override {
    // One deadline covers the whole message, however many partial writes it takes.
    auto until = Clock::now() + kDialTimeout;
    size_t off = 0;
    while (off < msg.size()) {
      // The kernel may take only part of the data: if 60 of 100 bytes go out, the next call starts
      // at offset 60 with 40 left. MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of
      // a SIGPIPE that would end the process.
      auto n = ::send(fd_.get(), msg.data() + off, msg.size() - off, MSG_NOSIGNAL);
      if (n > 0) {
        off += size_t(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (auto e = internal::WaitFd(ctx, fd_.get(), POLLOUT, until); !e.ok()) {
          return e.same(internal::ErrWaitTimeout)
                     ? errors::New("write tcp " + Remote() + ": i/o timeout")
                     : e;
        }
        continue;
      }
      return Errno("write tcp " + Remote(), errno);
    }
    return {};
  }

  Result<std::vector<uint8_t>> Receive(const Context& ctx, Clock::time_point until) override {
    for (;;) {
      // Earlier reads may have left more than one message in the framer, so it is emptied before
      // the socket is read; otherwise a buffered message would wait for new traffic.
      auto m = framer_.Next();
      if (!m.ok()) return m.error();
      if (!m->empty()) return std::move(*m);
      uint8_t buf[4096];
      auto n = ::recv(fd_.get(), buf, sizeof buf, 0);
      if (n > 0) {
        framer_.Feed(std::span(buf, size_t(n)));
        continue;
      }
      if (n == 0) return errors::New("read tcp " + Remote() + ": connection closed by the server");
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return Errno("read tcp " + Remote(), errno);
      // A timeout loses nothing: bytes of an unfinished message remain in framer_ for the next
      // call.
      if (auto e = internal::WaitFd(ctx, fd_.get(), POLLIN, until); !e.ok()) {
        return e.same(internal::ErrWaitTimeout) ? ErrReceiveTimeout : e;
      }
    }
  }

  bool Reliable() const override { return true; }
  std::string Network() const override { return "tcp"; }
  std::string Remote() const override { return internal::AddrText(peer_); }

 private:
  Fd fd_;
  sockaddr_in peer_;
  // Holds stream state between Receive calls, so it must live as long as the connection.
  internal::StreamFramer framer_;
};

}  // namespace

Result<std::unique_ptr<Transport>> DialUDP(const Context& ctx, const std::string& host,
                                           uint16_t port) {
  // Nothing below waits on the context, so an ended one is caught here.
  if (ctx.Done()) return ctx.Err();
  auto addr = internal::ResolveIPv4(host, port, true);
  if (!addr.ok()) return addr.error();
  auto s = internal::Socket(SOCK_DGRAM);
  if (!s.ok()) return s.error();
  // Zeroed address and port mean any local interface and a port picked by the kernel. The socket
  // is bound but not connected, which is why Receive compares the sender itself.
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (::bind(s->get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
    return Errno("listen udp4 0.0.0.0:0", errno);
  return std::unique_ptr<Transport>(std::make_unique<UDPTransport>(std::move(*s), *addr));
}

Result<std::unique_ptr<Transport>> DialTCP(const Context& ctx, const std::string& host,
                                           uint16_t port) {
  auto addr = internal::ResolveIPv4(host, port, false);
  if (!addr.ok()) return addr.error();
  // The connect deadline is taken from the context together with the ten-second dial limit.
  auto s = internal::ConnectTCP(ctx, *addr, internal::Earliest(ctx, Clock::now() + kDialTimeout));
  if (!s.ok()) return s.error();
  return std::unique_ptr<Transport>(std::make_unique<TCPTransport>(std::move(*s), *addr));
}

}  // namespace jovix::platform::stun
