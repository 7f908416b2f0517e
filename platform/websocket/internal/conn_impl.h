// The state behind a Conn: the HTTP client's connection and Beast's stream
// over it, shared by the dial and the stream I/O.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/beast/websocket.hpp>

#include "platform/errors/errors.h"
#include "platform/http/connection.h"
#include "platform/websocket/internal/shim.h"
#include "platform/websocket/websocket.h"

namespace jovix::platform::websocket {

struct Conn::Impl {
  explicit Impl(std::unique_ptr<http::Connection> c);
  ~Impl();

  // The error for a failed operation: the close frame that ended the stream,
  // a message over the read limit, or the network failure.
  Error Describe(boost::system::error_code ec, const std::string& what);

  std::unique_ptr<http::Connection> conn;
  std::optional<boost::beast::websocket::stream<internal::Shim>> ws_;
  boost::beast::websocket::stream<internal::Shim>& ws;
  std::mutex read_mu;
  std::mutex write_mu;
  std::atomic<bool> close_started{false};
  std::atomic<int64_t> read_limit{0};
  bool compression = false;
  bool eof = false;  // the byte stream saw a normal close
};

}  // namespace jovix::platform::websocket
