// Test proxies: a forward proxy that answers plain HTTP requests itself
// (echoing the request line it got), and a CONNECT proxy that tunnels every
// CONNECT to one fixed loopback port, whatever host the client named.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/testing/server.h"

namespace jovix::platform::http::testing {

// Connection threads add lines while the test thread reads them, so both sides go through the
// mutex.
struct ProxyLog {
  std::mutex m;
  std::vector<std::string> lines;  // "<request line> auth=<Proxy-Authorization>"
  void Add(std::string s) {
    std::lock_guard lk(m);
    lines.push_back(std::move(s));
  }
  // Returns a copy, which the caller can inspect without the lock while connections go on adding
  // lines.
  std::vector<std::string> Get() {
    std::lock_guard lk(m);
    return lines;
  }
};

// Without a line break find gives npos and the whole text comes back.
inline std::string RequestLine(const std::string& raw_head) {
  return raw_head.substr(0, raw_head.find("\r\n"));
}

class ForwardProxy {
 public:
  // Declared before server, so it exists when the first handler runs and is destroyed after the
  // server has joined its threads.
  ProxyLog log;
  TestServer server{[this](Peer& p) {
    // Loops so that a client may send several requests over one kept-alive connection.
    while (auto req = p.ReadRequest()) {
      std::string line = RequestLine(p.raw_head());
      log.Add(line + " auth=" + std::string((*req)["Proxy-Authorization"]));
      if (!p.Respond(200, line)) return;
    }
  }};
};

class ConnectProxy {
 public:
  explicit ConnectProxy(uint16_t upstream_port) : upstream_(upstream_port) {}
  ProxyLog log;
  TestServer server{[this](Peer& p) { Tunnel(p); }};

 private:
  void Tunnel(Peer& p) {
    auto req = p.ReadRequest();
    if (!req) return;
    log.Add(RequestLine(p.raw_head()) + " auth=" + std::string((*req)["Proxy-Authorization"]));
    if (req->method() != bhttp::verb::connect) {
      p.Respond(405);
      return;
    }
    asio::io_context ioc;
    tcp::socket up(ioc);
    boost::system::error_code ec;
    // Connecting before the answer lets a dead upstream show as a 502 instead of a tunnel that
    // breaks at once.
    up.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), upstream_), ec);
    if (ec) {
      p.Respond(502);
      return;
    }
    // Written by hand because Respond would add a Content-Length; what follows the blank line
    // already belongs to the tunnel.
    p.Write("HTTP/1.1 200 Connection established\r\n\r\n");
    // Blocking reads need one thread per direction: this one copies upstream to client, the loop
    // below client to upstream.
    std::thread back([&] {
      char buf[16384];
      for (;;) {
        boost::system::error_code e;
        size_t n = up.read_some(asio::buffer(buf), e);
        if (e || !p.Write(std::string_view(buf, n))) break;
      }
      ::shutdown(p.socket().native_handle(), SHUT_RDWR);
    });
    char buf[16384];
    for (;;) {
      size_t n = p.ReadSome(buf, sizeof buf);
      if (n == 0) break;
      boost::system::error_code e;
      asio::write(up, asio::buffer(buf, n), e);
      if (e) break;
    }
    ::shutdown(up.native_handle(), SHUT_RDWR);
    // The thread uses up and p by reference, so it must end before they go away. The shutdown just
    // above wakes it from a blocked read.
    back.join();
  }

  uint16_t upstream_;
};

}  // namespace jovix::platform::http::testing
