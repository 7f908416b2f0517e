// Small loopback servers for the HTTP and WebSocket client tests: each
// accepted connection runs a handler on its own thread with blocking I/O.
// The destructor shuts every socket down and joins every thread.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "platform/http/testing/certs.h"

namespace jovix::platform::http::testing {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

using TestRequest = bhttp::request<bhttp::string_body>;

// One accepted connection, plain or TLS.
class Peer {
 public:
  // Runs the TLS handshake right here, on the connection's thread. A failed one does not throw:
  // ok() turns false and TestServer skips the handler. A plain connection is ok from the start.
  Peer(tcp::socket s, asio::ssl::context* tls) : sock_(std::move(s)) {
    if (tls) {
      tls_.emplace(sock_, *tls);
      boost::system::error_code ec;
      tls_->handshake(asio::ssl::stream_base::server, ec);
      ok_ = !ec;
      if (const char* sni = SSL_get_servername(tls_->native_handle(), TLSEXT_NAMETYPE_host_name))
        sni_ = sni;
    }
  }
  bool ok() const { return ok_; }
  tcp::socket& socket() { return sock_; }
  asio::ssl::stream<tcp::socket&>* tls() { return tls_ ? &*tls_ : nullptr; }
  bool is_tls() const { return tls_.has_value(); }
  // The server name the TLS client asked for ("" when none).
  const std::string& sni() const { return sni_; }

  // The next request, or nullopt at the end of the connection. raw_head()
  // then holds the request line and header block exactly as received.
  std::optional<TestRequest> ReadRequest() {
    boost::system::error_code ec;
    // The read may go past the blank line, so pending_ can hold more than the n bytes of the head.
    // Bytes left from an earlier request are searched first, and the socket is read only if they
    // hold no whole head.
    size_t n = With([&](auto& s) {
      return asio::read_until(s, asio::dynamic_buffer(pending_), "\r\n\r\n", ec);
    });
    if (ec) return std::nullopt;
    raw_head_ = pending_.substr(0, n);
    boost::beast::flat_buffer fb;
    auto mb = fb.prepare(pending_.size());
    asio::buffer_copy(mb, asio::buffer(pending_));
    fb.commit(pending_.size());
    pending_.clear();
    bhttp::request_parser<bhttp::string_body> p;
    p.body_limit(1 << 30);
    With([&](auto& s) {
      bhttp::read(s, fb, p, ec);
      return 0;
    });
    if (ec) return std::nullopt;
    // What the parser did not use belongs to the next request, or to ReadSome after a protocol
    // switch, so it goes back to pending_.
    auto d = fb.data();
    pending_.assign(static_cast<const char*>(d.data()), d.size());
    return p.release();
  }
  const std::string& raw_head() const { return raw_head_; }

  bool Write(std::string_view data) {
    boost::system::error_code ec;
    With([&](auto& s) { return asio::write(s, asio::buffer(data.data(), data.size()), ec); });
    return !ec;
  }
  // Reads up to n bytes; 0 at the end.
  size_t ReadSome(char* buf, size_t n) {
    // Bytes read ahead by ReadRequest come first: with 5 pending and n of 3, this returns 3 and
    // leaves 2 for the next call.
    if (!pending_.empty()) {
      size_t k = std::min(n, pending_.size());
      std::memcpy(buf, pending_.data(), k);
      pending_.erase(0, k);
      return k;
    }
    boost::system::error_code ec;
    size_t got = With([&](auto& s) { return s.read_some(asio::buffer(buf, n), ec); });
    return ec ? 0 : got;
  }
  // Sends a complete response with a Content-Length.
  bool Respond(int status, std::string_view body = "",
               const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    std::string r = "HTTP/1.1 " + std::to_string(status) + " " +
                    std::string(bhttp::obsolete_reason(static_cast<bhttp::status>(status))) +
                    "\r\n";
    for (const auto& [k, v] : headers) r += k + ": " + v + "\r\n";
    // A body of "sni=localhost" gives Content-Length: 13, so the client knows where it ends and
    // the connection can carry another request.
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    r.append(body);
    return Write(r);
  }

 private:
  template <class F>
  size_t With(F&& f) {
    if (tls_) return f(*tls_);
    return f(sock_);
  }

  tcp::socket sock_;
  // Refers to sock_, so it is declared after it and destroyed first; moving a Peer would leave it
  // bound to the old object's socket.
  std::optional<asio::ssl::stream<tcp::socket&>> tls_;
  bool ok_ = true;
  std::string sni_;
  std::string pending_;
  std::string raw_head_;
};

class TestServer {
 public:
  using Handler = std::function<void(Peer&)>;

  // Listens on 127.0.0.1 (or the given loopback address) on an ephemeral port.
  // before_peer, when set, runs with the connection's number (from 1) on its
  // thread before the TLS handshake, to hold a connection half made.
  explicit TestServer(Handler handler, const TestCerts* certs = nullptr,
                      const std::string& address = "127.0.0.1",
                      std::function<void(int)> before_peer = {})
      : handler_(std::move(handler)), before_peer_(std::move(before_peer)), acceptor_(ioc_) {
    // certs is only read here; the context keeps its own parsed copies, so certs may go once the
    // constructor returns.
    if (certs) {
      tls_.emplace(asio::ssl::context::tls_server);
      tls_->use_certificate_chain(asio::buffer(certs->cert_pem));
      tls_->use_private_key(asio::buffer(certs->key_pem), asio::ssl::context::pem);
    }
    tcp::endpoint ep(asio::ip::make_address(address), 0);
    acceptor_.open(ep.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(ep);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    address_ = address;
    // The socket is already listening, so a client may connect as soon as the constructor returns.
    // The thread starts last because AcceptLoop uses the members set up above.
    accept_thread_ = std::thread([this] { AcceptLoop(); });
  }

  ~TestServer() { Stop(); }

  void Stop() {
    // A second call, such as the destructor's after an explicit Stop, returns at once. Stop must
    // not be called from a handler, whose own thread it joins.
    if (stopped_.exchange(true)) return;
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    // Once the accept thread has ended nothing adds to fds_ or threads_, so the loops below miss
    // no connection.
    accept_thread_.join();
    {
      std::lock_guard lk(m_);
      for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    }
    // Joined without holding m_, which a finishing connection thread needs to take its fd off the
    // list.
    for (auto& t : threads_) t.join();
  }

  uint16_t port() const { return port_; }
  std::string Url(const std::string& path = "/", const std::string& scheme = "") const {
    std::string s = scheme.empty() ? (tls_ ? "https" : "http") : scheme;
    return s + "://" + address_ + ":" + std::to_string(port_) + path;
  }
  std::string HostPort() const { return address_ + ":" + std::to_string(port_); }
  // Counts accepted connections, failed handshakes included: two requests over one kept connection
  // count as 1.
  int connections() const { return connections_.load(); }

 private:
  void AcceptLoop() {
    for (;;) {
      boost::system::error_code ec;
      tcp::socket s(ioc_);
      acceptor_.accept(s, ec);
      if (ec || stopped_) return;
      int n = ++connections_;
      std::lock_guard lk(m_);
      // Noted before the move below empties s, and before the thread starts, so that the thread's
      // erase finds it.
      fds_.push_back(s.native_handle());
      threads_.emplace_back([this, n, s = std::move(s)]() mutable {
        if (before_peer_) before_peer_(n);
        Peer p(std::move(s), tls_ ? &*tls_ : nullptr);
        if (p.ok()) handler_(p);
        boost::system::error_code ignored;
        p.socket().shutdown(tcp::socket::shutdown_both, ignored);
        std::lock_guard lk(m_);
        // Erased before the close: the kernel may reuse a closed number, and Stop would then shut
        // down an unrelated socket.
        std::erase(fds_, p.socket().native_handle());
        p.socket().close(ignored);
      });
    }
  }

  Handler handler_;
  std::function<void(int)> before_peer_;
  asio::io_context ioc_;
  std::optional<asio::ssl::context> tls_;
  tcp::acceptor acceptor_;
  uint16_t port_ = 0;
  std::string address_;
  std::atomic<bool> stopped_{false};
  std::atomic<int> connections_{0};
  std::mutex m_;
  std::vector<int> fds_;
  std::thread accept_thread_;
  std::vector<std::thread> threads_;
};

}  // namespace jovix::platform::http::testing
