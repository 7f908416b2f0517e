// The next layer under Beast's WebSocket stream. The upgrade request and
// response travel through the HTTP client's own code; Beast's client
// handshake then runs against this layer, which swallows Beast's request and
// replays the real answer (with the accept value Beast expects for its own
// key) followed by any frame bytes that came with it.
#pragma once

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/http/connection.h"

namespace jovix::platform::websocket::internal {

namespace asio = boost::asio;
namespace beast = boost::beast;
using error_code = boost::system::error_code;

class Shim {
 public:
  using executor_type = http::AnyStream::executor_type;

  explicit Shim(http::AnyStream* s) : s_(s) {}

  executor_type get_executor() { return s_->get_executor(); }
  http::AnyStream& stream() { return *s_; }

  // While intercepting, writes are collected and reads are served from
  // reply(collected request).
  void Intercept(std::function<std::string(const std::string&)> reply) {
    intercept_ = true;
    reply_ = std::move(reply);
  }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(error_code, std::size_t)>(
        [this](auto handler, const MutableBuffers& b) {
          if (!intercept_) {
            s_->async_read_some(b, std::move(handler));
            return;
          }
          if (!replied_) {
            replay_ = reply_(written_);
            replied_ = true;
          }
          size_t n =
              asio::buffer_copy(b, asio::buffer(replay_.data() + pos_, replay_.size() - pos_));
          pos_ += n;
          if (pos_ == replay_.size()) intercept_ = false;
          asio::post(s_->get_executor(),
                     [h = std::move(handler), n]() mutable { h(error_code{}, n); });
        },
        token, buffers);
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(error_code, std::size_t)>(
        [this](auto handler, const ConstBuffers& b) {
          if (!intercept_) {
            s_->async_write_some(b, std::move(handler));
            return;
          }
          size_t n = 0;
          for (auto it = asio::buffer_sequence_begin(b); it != asio::buffer_sequence_end(b); ++it) {
            asio::const_buffer cb(*it);
            written_.append(static_cast<const char*>(cb.data()), cb.size());
            n += cb.size();
          }
          asio::post(s_->get_executor(),
                     [h = std::move(handler), n]() mutable { h(error_code{}, n); });
        },
        token, buffers);
  }

 private:
  http::AnyStream* s_;
  bool intercept_ = false;
  bool replied_ = false;
  std::function<std::string(const std::string&)> reply_;
  std::string written_;
  std::string replay_;
  size_t pos_ = 0;
};

inline void beast_close_socket(Shim& s) { s.stream().Close(); }

inline void teardown(beast::role_type role, Shim& s, error_code& ec) {
  if (auto* tls = s.stream().tls()) {
    beast::teardown(role, *tls, ec);
  } else {
    beast::websocket::teardown(role, s.stream().tcp().socket(), ec);
  }
}

// How long the teardown after a closing handshake (or after a frame that
// broke the protocol) waits for the peer to end the connection. A peer that
// never does would otherwise hold the read or close that runs it forever.
inline constexpr auto kTeardownTime = std::chrono::seconds(5);

template <class Handler>
void async_teardown(beast::role_type role, Shim& s, Handler&& handler) {
  struct State {
    explicit State(Shim::executor_type ex) : timer(ex, kTeardownTime) {}
    asio::steady_timer timer;
    bool finished = false;
    bool cut = false;
  };
  auto st = std::make_shared<State>(s.get_executor());
  st->timer.async_wait([&s, st](error_code ec) {
    if (ec || st->finished) return;
    st->cut = true;
    s.stream().Close();
  });
  // Cutting the connection ends the teardown as done: the frame that started
  // it stays the outcome of the read or close.
  auto done = [st, h = std::forward<Handler>(handler)](error_code ec) mutable {
    st->finished = true;
    st->timer.cancel();
    h(st->cut ? error_code{} : ec);
  };
  if (auto* tls = s.stream().tls()) {
    beast::async_teardown(role, *tls, std::move(done));
  } else {
    beast::websocket::async_teardown(role, s.stream().tcp().socket(), std::move(done));
  }
}

}  // namespace jovix::platform::websocket::internal
