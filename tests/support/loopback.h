// Sockets on 127.0.0.1 at a port the kernel picks, for tests that need a
// local peer: a bare bound socket, and an echo server over TCP or UDP.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>

namespace jovix::tests_support {

// Bound, and listening when it is a stream socket; closed with the object.
// fd is -1 when the socket could not be made.
class LoopbackSocket {
 public:
  explicit LoopbackSocket(int type = SOCK_STREAM) {
    fd_ = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (type == SOCK_STREAM && ::listen(fd_, 4) != 0) ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      Close();
      return;
    }
    port_ = ntohs(a.sin_port);
  }
  ~LoopbackSocket() { Close(); }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  int fd() const { return fd_; }
  uint16_t port() const { return port_; }
  std::string addr() const { return "127.0.0.1:" + std::to_string(port_); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Echoes what it receives: over TCP one connection at a time, over UDP each
// datagram back to its sender.
class LoopbackEcho {
 public:
  explicit LoopbackEcho(int type = SOCK_STREAM) : sock_(type) {
    if (sock_.fd() < 0) return;
    int fd = sock_.fd();
    if (type == SOCK_STREAM) {
      t_ = std::jthread([fd] {
        for (;;) {
          int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
          if (c < 0) return;
          char buf[4096];
          ssize_t n;
          while ((n = ::read(c, buf, sizeof buf)) > 0)
            (void)!::write(c, buf, static_cast<size_t>(n));
          ::close(c);
        }
      });
    } else {
      t_ = std::jthread([fd] {
        char buf[65536];
        for (;;) {
          sockaddr_in from{};
          socklen_t flen = sizeof from;
          ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
          if (n <= 0) return;
          ::sendto(fd, buf, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), flen);
        }
      });
    }
  }
  // Shutting the socket down wakes the blocked accept or receive.
  ~LoopbackEcho() {
    if (sock_.fd() >= 0) ::shutdown(sock_.fd(), SHUT_RDWR);
    if (t_.joinable()) t_.join();
  }
  LoopbackEcho(const LoopbackEcho&) = delete;
  LoopbackEcho& operator=(const LoopbackEcho&) = delete;

  uint16_t port() const { return sock_.port(); }
  std::string addr() const { return sock_.addr(); }

 private:
  LoopbackSocket sock_;
  std::jthread t_;
};

}  // namespace jovix::tests_support
