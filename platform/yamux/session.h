// The server side of a yamux session over a byte stream: accepts the streams
// the peer opens, answers and sends keep-alive pings, and ends on protocol
// errors, a dead connection or Close. Its threads are joined by Close.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/yamux/byte_stream.h"
#include "platform/yamux/config.h"
#include "platform/yamux/stream.h"

namespace jovix::platform::yamux {

namespace internal {
class SessionCore;
}

extern const Error ErrSessionShutdown;         // "session shutdown"
extern const Error ErrKeepAliveTimeout;        // "keepalive timeout"
extern const Error ErrConnectionWriteTimeout;  // "connection write timeout"
extern const Error ErrTimeout;                 // "i/o deadline reached"

class Session {
 public:
  // Starts serving conn at once.
  static Result<std::unique_ptr<Session>> Server(std::unique_ptr<ByteStream> conn,
                                                 Config config = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The next stream the peer opened. Once the session has ended the error
  // is ErrSessionShutdown (its text tells why).
  Result<std::shared_ptr<Stream>> Accept(const Context& ctx);
  // Round trip time of one ping.
  Result<std::chrono::nanoseconds> Ping(const Context& ctx);
  // Tells the peer to open no more streams; later ones are reset.
  Error GoAway();
  // Ends the session and every stream, closes the connection and joins the
  // session's threads. Idempotent.
  Error Close();

  bool IsClosed() const;
  // Why the session ended (empty while it runs).
  Error Err() const;
  size_t NumStreams() const;

 private:
  explicit Session(std::shared_ptr<internal::SessionCore> core);
  std::shared_ptr<internal::SessionCore> core_;
  std::mutex close_mu_;
  std::vector<std::jthread> threads_;
};

}  // namespace jovix::platform::yamux
