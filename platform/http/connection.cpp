#include "platform/http/connection.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

#include "platform/http/internal/resolve.h"
#include "platform/http/transport.h"
#include "platform/text/quote.h"

namespace jovix::platform::http {

namespace {
constexpr auto kTLSHandshakeTime = std::chrono::seconds(10);
}  // namespace

namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

// ---- IoLoop ----------------------------------------------------------------

IoLoop::IoLoop() : ioc_(std::make_shared<asio::io_context>(1)) {
  // Without the work guard, run() would return as soon as the queue is empty and later posts would
  // not be executed.
  work_.emplace(asio::make_work_guard(*ioc_));
  // The thread holds its own shared_ptr, so the io_context stays alive until run() has returned.
  thread_ = std::thread([ioc = ioc_] { ioc->run(); });
}

IoLoop::~IoLoop() { Stop(); }

// May be called repeatedly, as the destructor does after an explicit Stop; the joinable test makes
// the second call a no-op. It must not be called on the I/O thread, which cannot join itself.
void IoLoop::Stop() {
  if (!thread_.joinable()) return;
  work_.reset();
  // Pending completions are dropped, not run: their waiters are gone.
  ioc_->stop();
  thread_.join();
}

namespace {
// Held by shared_ptr because a late context callback can still look at it after Run's stack frame
// is gone.
struct Waiter {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  error_code ec;
};
}  // namespace

// Blocks until done has been called, even after the context ends, so start may refer to the
// caller's stack. In return, cancel must make the pending operation complete, or the wait never
// ends. Calling this on the I/O thread would deadlock, since that thread has to run start.
error_code IoLoop::Run(const Context& ctx, std::function<void(Done)> start,
                       std::function<void()> cancel) {
  auto w = std::make_shared<Waiter>();
  asio::post(*ioc_, [w, start = std::move(start)] {
    start([w](error_code ec) {
      std::lock_guard lk(w->m);
      w->done = true;
      w->ec = ec;
      w->cv.notify_all();
    });
  });
  std::weak_ptr<asio::io_context> weak = ioc_;
  // The callback may still fire after Run returned; it then finds the work
  // done (checked on the I/O thread) and does nothing.
  auto reg = ctx.OnDone([weak, w, cancel = std::move(cancel)] {
    auto ioc = weak.lock();
    if (!ioc) return;
    asio::post(*ioc, [w, cancel] {
      {
        std::lock_guard lk(w->m);
        if (w->done) return;
      }
      cancel();
    });
  });
  std::unique_lock lk(w->m);
  // The predicate covers a completion that came before the wait began, as well as spurious
  // wakeups.
  w->cv.wait(lk, [&] { return w->done; });
  return w->ec;
}

void IoLoop::Call(std::function<void()> fn) {
  if (!thread_.joinable() || ioc_->get_executor().running_in_this_thread()) {
    fn();
    return;
  }
  (void)Run(
      Context(),
      [&](Done done) {
        fn();
        done({});
      },
      [] {});
}

// ---- AnyStream -------------------------------------------------------------

AnyStream::AnyStream(asio::io_context& ioc) : tcp_(std::make_unique<beast::tcp_stream>(ioc)) {}

// Works once per stream: the TCP stream moves into the TLS stream and tcp_ is null afterwards.
AnyStream::tls_stream& AnyStream::StartTls(ssl::context& ctx) {
  tls_ = std::make_unique<tls_stream>(std::move(*tcp_), ctx);
  tcp_.reset();
  return *tls_;
}

// Run it on the I/O thread while the loop is alive. Pending operations then complete with an
// error, which is what ends a cancelled Run. The shutdown error is ignored because the socket may
// not be connected yet. No TLS closing message is sent.
void AnyStream::Close() {
  error_code ignored;
  tcp().socket().shutdown(tcp::socket::shutdown_both, ignored);
  tcp().close();
}

// ---- helpers ---------------------------------------------------------------

std::string NetErrorText(const error_code& ec) {
  if (ec == asio::error::eof) return "EOF";
  // The peer vanished in the middle of a TLS stream or an HTTP message, as opposed to the orderly
  // end reported above.
  if (ec == ssl::error::stream_truncated || ec == bhttp::error::partial_message)
    return "unexpected EOF";
  if (ec == beast::error::timeout) return "i/o timeout";
  std::string s = ec.message();
  // Operating system messages start with a capital, so "Connection refused" becomes "connection
  // refused" to fit after a prefix. Other categories keep their text.
  if (ec.category() == boost::system::system_category() ||
      ec.category() == boost::system::generic_category()) {
    if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  }
  return s;
}

std::string Base64(std::string_view data) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock appends. For 5 bytes that is 4 * 2 + 1 = 9, and the resize below cuts it to 8.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// Returns "" when the URL has no user part, which ProxyConnect takes as "send no header". A
// missing password still leaves the colon: "user:".
std::string BasicAuth(const url::URL& u) {
  if (!u.user) return "";
  std::string creds = u.user->username + ":" + u.user->password.value_or("");
  return "Basic " + Base64(creds);
}

// ---- Connection ------------------------------------------------------------

Connection::Connection(std::shared_ptr<IoLoop> loop)
    : loop_(std::move(loop)),
      stream_(std::make_unique<AnyStream>(loop_->context())),
      buffer_(1 << 20) {
  // Reads fill the free capacity (at least 512 bytes): give them room.
  buffer_.reserve(64 * 1024);
}

Connection::~Connection() {
  // The loop serves other connections: the socket goes on its thread.
  loop_->Call([this] {
    stream_->Close();
    stream_.reset();
  });
}

bool Connection::PeerStillOpen() {
  if (broken_ || buffer_.size() > 0) return false;
  char byte;
  ssize_t n = ::recv(stream_->tcp().socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

std::string Connection::PoolKey(const url::URL& target, const std::optional<url::URL>& proxy) {
  std::string scheme = target.scheme == "wss"  ? "https"
                       : target.scheme == "ws" ? "http"
                                               : target.scheme;
  return scheme + " " + CanonicalAddr(target) + " " + (proxy ? proxy->String() : "");
}

Error Connection::Run(const Context& ctx, std::string_view step,
                      std::function<void(IoLoop::Done)> start,
                      const std::function<Error(error_code)>& describe) {
  if (broken_) return errors::New(std::string(step) + ": use of closed network connection");
  if (ctx.Done()) {
    // Even though nothing was started, the connection counts as unusable from here on.
    broken_ = true;
    return errors::Wrap(ctx.Err(), std::string(step));
  }
  error_code ec = loop_->Run(ctx, std::move(start), [this] { stream_->Close(); });
  if (!ec) return {};
  broken_ = true;
  // Cancelling closes the stream, so ec is merely a side effect; the context's own error is the
  // real cause and stays detectable with errors::Is.
  if (ctx.Done()) return errors::Wrap(ctx.Err(), std::string(step));
  return describe(ec);
}

// The bytes are not copied. That works because Run returns only after async_write has sent
// everything or failed.
Error Connection::Write(const Context& ctx, std::string_view data) {
  std::string step = "write to " + address_;
  return Run(
      ctx, step,
      [this, data](IoLoop::Done done) {
        asio::async_write(*stream_, asio::buffer(data.data(), data.size()),
                          [done](error_code ec, size_t) { done(ec); });
      },
      [&](error_code ec) { return errors::New(step + ": " + NetErrorText(ec)); });
}

Error Connection::Connect(const Context& ctx, const std::string& host, const std::string& port,
                          const std::string& network_addr) {
  auto eps = internal::Resolve(ctx, host, port);
  if (!eps.ok()) return errors::Wrap(eps.error(), "dial tcp");
  Error first;
  for (const auto& ep : *eps) {
    std::string step = "dial tcp " + network_addr;
    error_code failed;
    Error err = Run(
        ctx, step,
        [this, ep](IoLoop::Done done) {
          // Asio opens sockets without close-on-exec; child processes must
          // not inherit them, so the socket is made here.
          int fd = ::socket(ep.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
          if (fd < 0) {
            done(error_code(errno, boost::system::system_category()));
            return;
          }
          // Small writes go out at once: a WebSocket that carries a datagram
          // protocol (TURN) otherwise waits for the peer's delayed ACK, about
          // 40 ms, whenever two packets follow each other.
          const int one = 1;
          (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          error_code ec;
          stream_->tcp().socket().assign(ep.protocol(), fd, ec);
          if (ec) {
            ::close(fd);
            done(ec);
            return;
          }
          stream_->tcp().async_connect(ep, [done](error_code ec) { done(ec); });
        },
        [&](error_code ec) {
          failed = ec;
          return errors::New(step + ": connect: " + NetErrorText(ec));
        });
    if (err.ok()) return {};
    if (!failed) return err;  // the context ended
    if (first.ok()) first = err;
    // Try the next address on a fresh socket.
    broken_ = false;
    loop_->Call([this] {
      error_code ignored;
      stream_->tcp().socket().close(ignored);
    });
  }
  return first;
}

Error Connection::ProxyConnect(const Context& ctx, const std::string& authority) {
  std::string req = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
  if (!proxy_authorization_.empty()) req += "Proxy-Authorization: " + proxy_authorization_ + "\r\n";
  req += "\r\n";
  if (auto err = Write(ctx, req); !err.ok()) return errors::Wrap(err, "proxyconnect tcp");
  bhttp::response_parser<bhttp::empty_body> parser;
  parser.skip(true);  // a CONNECT answer has no body
  std::string step = "proxyconnect tcp: read response from " + address_;
  Error err = Run(
      ctx, step,
      [&](IoLoop::Done done) {
        bhttp::async_read_header(*stream_, buffer_, parser,
                                 [done](error_code ec, size_t) { done(ec); });
      },
      [&](error_code ec) { return errors::New(step + ": " + NetErrorText(ec)); });
  if (!err.ok()) return err;
  int status = parser.get().result_int();
  if (status != 200) {
    broken_ = true;
    return errors::New("proxyconnect tcp: proxy refused CONNECT to " + authority + ": " +
                       std::to_string(status) + " " + std::string(parser.get().reason()));
  }
  return {};
}

Error Connection::Handshake(const Context& ctx, Transport& transport, const std::string& host) {
  auto settings = transport.Tls();
  if (!settings.ok()) return settings.error();
  auto& tls = stream_->StartTls(**settings);
  SSL* ssl_handle = tls.native_handle();
  error_code ec;
  auto addr = asio::ip::make_address(host, ec);
  if (!ec) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_handle), host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl_handle, host.c_str());
    SSL_set1_host(ssl_handle, host.c_str());
  }
  (void)addr;
  std::string step = "tls handshake with " + address_;
  // A server that takes the connection and never finishes the handshake
  // would otherwise hold the request for good.
  auto [hctx, cancel] = context::WithTimeout(ctx, kTLSHandshakeTime);
  Error err = Run(
      hctx, step,
      [&tls](IoLoop::Done done) {
        tls.async_handshake(ssl::stream_base::client, [done](error_code ec) { done(ec); });
      },
      [&](error_code ec) {
        long verify = SSL_get_verify_result(ssl_handle);
        if (verify != X509_V_OK)
          return errors::New(std::string("tls: failed to verify certificate: x509: ") +
                             X509_verify_cert_error_string(verify));
        return errors::New("tls: handshake with " + address_ + " failed: " + NetErrorText(ec));
      });
  bool timedOut = !err.ok() && hctx.Done() && !ctx.Done();
  cancel();
  if (timedOut) return errors::New("tls: handshake with " + address_ + " timed out");
  return err;
}

Result<std::unique_ptr<Connection>> Connection::Dial(const Context& ctx, const url::URL& target,
                                                     Transport& transport,
                                                     const ProxyConfig& proxies) {
  bool secure = target.scheme == "https" || target.scheme == "wss";
  if (!secure && target.scheme != "http" && target.scheme != "ws")
    return errors::New("unsupported protocol scheme " + text::Quote(target.scheme));
  if (target.Hostname().empty()) return errors::New("no Host in request URL");
  auto proxy = proxies.ProxyFor(target);
  if (!proxy.ok()) return proxy.error();
  return Dial(ctx, target, *proxy, transport);
}

Result<std::unique_ptr<Connection>> Connection::Dial(const Context& ctx, const url::URL& target,
                                                     const std::optional<url::URL>& proxy,
                                                     Transport& transport) {
  bool secure = target.scheme == "https" || target.scheme == "wss";
  if (!secure && target.scheme != "http" && target.scheme != "ws")
    return errors::New("unsupported protocol scheme " + text::Quote(target.scheme));
  if (target.Hostname().empty()) return errors::New("no Host in request URL");

  std::unique_ptr<Connection> c(new Connection(transport.loop()));
  std::string authority = CanonicalAddr(target);
  if (proxy) {
    const url::URL& p = *proxy;
    c->address_ = CanonicalAddr(p);
    c->proxy_authorization_ = BasicAuth(p);
    std::string port = p.Port().empty() ? DefaultPort(p.scheme) : p.Port();
    if (auto err = c->Connect(ctx, p.Hostname(), port, c->address_); !err.ok())
      return errors::Wrap(err, "proxyconnect tcp");
    if (secure) {
      if (auto err = c->ProxyConnect(ctx, authority); !err.ok()) return err;
      c->address_ = authority;
    } else {
      c->absolute_form_ = true;
    }
  } else {
    c->address_ = authority;
    std::string port = target.Port().empty() ? DefaultPort(target.scheme) : target.Port();
    if (auto err = c->Connect(ctx, target.Hostname(), port, authority); !err.ok()) return err;
  }
  if (secure) {
    if (auto err = c->Handshake(ctx, transport, target.Hostname()); !err.ok()) return err;
  }
  return c;
}

}  // namespace jovix::platform::http
