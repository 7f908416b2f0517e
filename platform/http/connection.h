// The connection layer shared by the HTTP and WebSocket clients: one TCP or
// TLS connection, reached directly or through a proxy (CONNECT for TLS), on
// its transport's Asio I/O thread. Blocking calls hand their work to that
// thread and wait; when the caller's Context ends, the connection is closed
// from the I/O thread, which ends the pending step.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/http/proxy.h"
#include "platform/url/url.h"

namespace jovix::platform::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
using error_code = boost::system::error_code;

// One io_context and the thread that runs it.
class IoLoop {
 public:
  IoLoop();
  IoLoop(const IoLoop&) = delete;
  IoLoop& operator=(const IoLoop&) = delete;
  ~IoLoop();

  asio::io_context& context() { return *ioc_; }

  using Done = std::function<void(error_code)>;
  // Runs start on the I/O thread and blocks until it calls done. When ctx
  // ends first, cancel runs on the I/O thread (unless the work has completed
  // by then) and the wait goes on until done is called.
  error_code Run(const Context& ctx, std::function<void(Done)> start, std::function<void()> cancel);
  // Runs fn on the I/O thread and waits for it (at once when called there).
  void Call(std::function<void()> fn);
  // Lets the loop finish its pending work and joins the thread.
  void Stop();

 private:
  std::shared_ptr<asio::io_context> ioc_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::thread thread_;
};

// A TCP stream, optionally with TLS on top; satisfies Beast's stream concepts.
class AnyStream {
 public:
  using executor_type = beast::tcp_stream::executor_type;
  using tls_stream = ssl::stream<beast::tcp_stream>;

  explicit AnyStream(asio::io_context& ioc);

  executor_type get_executor() { return tcp().get_executor(); }
  beast::tcp_stream& tcp() { return tls_ ? tls_->next_layer() : *tcp_; }
  tls_stream* tls() { return tls_.get(); }
  // Puts a TLS layer over the connected TCP stream.
  tls_stream& StartTls(ssl::context& ctx);
  // Closes the socket; pending operations end with operation_aborted.
  void Close();

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(error_code, std::size_t)>(
        [this](auto handler, const MutableBuffers& b) {
          if (tls_) tls_->async_read_some(b, std::move(handler));
          else tcp_->async_read_some(b, std::move(handler));
        },
        token, buffers);
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(error_code, std::size_t)>(
        [this](auto handler, const ConstBuffers& b) {
          if (tls_) tls_->async_write_some(b, std::move(handler));
          else tcp_->async_write_some(b, std::move(handler));
        },
        token, buffers);
  }

 private:
  std::unique_ptr<beast::tcp_stream> tcp_;
  std::unique_ptr<tls_stream> tls_;
};

class Transport;

class Connection {
 public:
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Connects to target's host (http/https/ws/wss), through the proxy that
  // proxies select, with TLS for https/wss. Never taken from or kept in the
  // transport's idle pool.
  static Result<std::unique_ptr<Connection>> Dial(const Context& ctx, const url::URL& target,
                                                  Transport& transport, const ProxyConfig& proxies);
  // The same through the given proxy (none when null).
  static Result<std::unique_ptr<Connection>> Dial(const Context& ctx, const url::URL& target,
                                                  const std::optional<url::URL>& proxy,
                                                  Transport& transport);
  // What connections that may serve the same requests have in common:
  // scheme, host, port and proxy.
  static std::string PoolKey(const url::URL& target, const std::optional<url::URL>& proxy);

  IoLoop& loop() { return *loop_; }
  AnyStream& stream() { return *stream_; }
  // Bytes read from the stream but not yet consumed.
  beast::flat_buffer& buffer() { return buffer_; }
  // "host:port" of the peer the request goes to, for error texts.
  const std::string& address() const { return address_; }
  // Plain HTTP through a forward proxy: requests use the absolute URL and
  // carry proxy_authorization() when it is set.
  bool absolute_form() const { return absolute_form_; }
  const std::string& proxy_authorization() const { return proxy_authorization_; }

  // Runs an asynchronous step; when ctx ends the connection is closed. The
  // result is ctx's error wrapped with step when the context ended it, else
  // the error made by describe(ec) (none when ec is empty).
  Error Run(const Context& ctx, std::string_view step, std::function<void(IoLoop::Done)> start,
            const std::function<Error(error_code)>& describe);
  // Writes all of data.
  Error Write(const Context& ctx, std::string_view data);
  bool broken() const { return broken_.load(); }
  void MarkBroken() { broken_ = true; }

  // The transport that keeps this connection when its answer is done, and
  // the key it is kept under; none for a connection dialled on its own.
  void SetHome(std::weak_ptr<Transport> home, std::string key) {
    home_ = std::move(home);
    pool_key_ = std::move(key);
  }
  const std::weak_ptr<Transport>& home() const { return home_; }
  const std::string& pool_key() const { return pool_key_; }
  // Whether it served an earlier request.
  bool reused() const { return reused_; }
  void MarkReused() { reused_ = true; }
  // The request asked to close it after the answer.
  void MarkCloseAfter() { close_after_ = true; }
  bool close_after() const { return close_after_; }
  // For an idle connection: the peer neither closed it nor sent anything.
  bool PeerStillOpen();

 private:
  explicit Connection(std::shared_ptr<IoLoop> loop);
  Error Connect(const Context& ctx, const std::string& host, const std::string& port,
                const std::string& network_addr);
  Error ProxyConnect(const Context& ctx, const std::string& authority);
  Error Handshake(const Context& ctx, Transport& transport, const std::string& host);

  std::shared_ptr<IoLoop> loop_;
  std::unique_ptr<AnyStream> stream_;
  beast::flat_buffer buffer_;
  std::string address_;
  bool absolute_form_ = false;
  std::string proxy_authorization_;
  std::atomic<bool> broken_{false};
  std::weak_ptr<Transport> home_;
  std::string pool_key_;
  bool reused_ = false;
  bool close_after_ = false;
};

// Short lower-case text of a network error: "connection refused", "EOF", ...
std::string NetErrorText(const error_code& ec);
// "Basic base64(user:password)" from a URL's user info; "" when it has none.
std::string BasicAuth(const url::URL& u);
std::string Base64(std::string_view data);

}  // namespace jovix::platform::http
