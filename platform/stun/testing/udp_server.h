// A scripted STUN server for tests: a UDP socket on 127.0.0.1 that hands each
// request to a handler, which answers (returned bytes) or stays silent
// (empty). The destructor stops and joins its thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "platform/stun/message.h"

namespace jovix::platform::stun::testing {

class UdpServer {
 public:
  // n counts the requests, from 1; from is the sender.
  using Handler = std::function<std::vector<uint8_t>(const Message&, int n, const Address& from)>;
  using PlainHandler = std::function<std::vector<uint8_t>(const Message&, int n)>;

  explicit UdpServer(Handler h) : handler_(std::move(h)) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::jthread([this](std::stop_token st) { Loop(st); });
  }
  explicit UdpServer(PlainHandler h)
      : UdpServer(Handler(
            [h = std::move(h)](const Message& m, int n, const Address&) { return h(m, n); })) {}
  ~UdpServer() {
    thread_.request_stop();
    thread_.join();
    ::close(fd_);
  }
  UdpServer(const UdpServer&) = delete;
  UdpServer& operator=(const UdpServer&) = delete;

  uint16_t port() const { return port_; }
  int requests() const { return count_; }
  // Sends bytes to the last client from a socket other than the server's.
  void SendFromElsewhere(std::vector<uint8_t> b) {
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ::sendto(s, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&last_), sizeof last_);
    ::close(s);
  }

 private:
  void Loop(std::stop_token st) {
    while (!st.stop_requested()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      uint8_t buf[2048];
      socklen_t len = sizeof last_;
      auto n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&last_), &len);
      if (n <= 0) continue;
      auto m = Message::Parse(std::span<const uint8_t>(buf, size_t(n)));
      if (!m.ok()) continue;
      char ip[INET_ADDRSTRLEN];
      ::inet_ntop(AF_INET, &last_.sin_addr, ip, sizeof ip);
      auto out = handler_(*m, ++count_, Address{ip, ntohs(last_.sin_port)});
      if (!out.empty())
        ::sendto(fd_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&last_), len);
    }
  }

  Handler handler_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<int> count_{0};
  sockaddr_in last_{};
  std::jthread thread_;
};

}  // namespace jovix::platform::stun::testing
