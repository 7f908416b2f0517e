// The agent's side of a proxy channel: the TCP or UDP connection it dials
// inside the workspace, as a connection that a copy can use from two threads.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "lib/xio/xio.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::wsnet {

// A failed dial with its network and operation ("tcp", "dial"); its text is
// "dial tcp 127.0.0.1:1: connect: connection refused".
class netOpError : public platform::errors::Payload {
 public:
  netOpError(std::string op, std::string net, std::string text)
      : Op(std::move(op)), Net(std::move(net)), text_(std::move(text)) {}
  std::string text() const override { return text_; }
  std::string Op, Net;

 private:
  std::string text_;
};

// A connected socket. Close makes a blocked Read or Write return.
class netConn : public xio::ReadWriteCloser {
 public:
  explicit netConn(int fd) : fd_(fd) {}
  ~netConn() override;
  netConn(const netConn&) = delete;
  netConn& operator=(const netConn&) = delete;

  // For UDP one datagram per read; 0 once the socket is closed or the peer
  // ended the stream.
  Result<size_t> Read(std::span<char> buf) override;
  // For UDP one datagram per write.
  Result<size_t> Write(std::string_view data) override;
  Error Close() override;

 private:
  int fd_;
  std::atomic<bool> closed_{false};
};

// Dials "tcp", "tcp4", "tcp6", "udp", "udp4" or "udp6" to host:port, trying
// each resolved address in turn until ctx ends. Failures are netOpErrors.
Result<std::unique_ptr<netConn>> dialNetwork(const Context& ctx, std::string_view network,
                                             std::string_view address);

}  // namespace jovix::wsnet
