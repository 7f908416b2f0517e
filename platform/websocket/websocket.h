// A WebSocket client over the HTTP client's connections (same proxy, TLS and
// cancellation rules): dial with extra headers and permessage-deflate, whole
// text and binary messages, a read limit, close with status and reason, and a
// byte-stream view. A Conn is a shared handle: one thread may Read while
// another Writes, and Close from any thread ends a blocked Read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/http/client.h"
#include "platform/http/headers.h"
#include "platform/url/url.h"

namespace jovix::platform::websocket {

enum class MessageType { kText = 1, kBinary = 2 };

struct Message {
  MessageType type = MessageType::kBinary;
  std::string data;
};

// Close status codes.
enum StatusCode : int {
  StatusNormalClosure = 1000,
  StatusGoingAway = 1001,
  StatusProtocolError = 1002,
  StatusUnsupportedData = 1003,
  StatusNoStatusRcvd = 1005,
  StatusAbnormalClosure = 1006,
  StatusInvalidFramePayloadData = 1007,
  StatusPolicyViolation = 1008,
  StatusMessageTooBig = 1009,
  StatusMandatoryExtension = 1010,
  StatusInternalError = 1011,
  StatusServiceRestart = 1012,
  StatusTryAgainLater = 1013,
  StatusBadGateway = 1014,
  StatusTLSHandshake = 1015,
};

// "StatusNormalClosure" for 1000; "StatusCode(4000)" for codes without a name.
std::string StatusName(int code);

// The peer's close frame (or the one this side sent), in an error's chain.
class CloseError : public errors::Payload {
 public:
  CloseError(int code, std::string reason) : code_(code), reason_(std::move(reason)) {}
  int code() const { return code_; }
  const std::string& reason() const { return reason_; }
  // "WebSocket closed: status = StatusNormalClosure (1000) and reason = \"\""
  std::string text() const override;

 private:
  int code_;
  std::string reason_;
};

// The close code in err's chain, or -1.
int CloseStatus(const Error& err);

// A refused upgrade: the answer's status, headers and the first bytes of its
// body (at most 1024, read for at most 3 s).
class HandshakeError : public errors::Payload {
 public:
  std::string url;  // redacted
  int status_code = 0;
  std::string reason;
  http::Headers headers;
  std::string body;
  std::string text() const override;
};

struct DialOptions {
  // Sent with the upgrade request, in order.
  http::Headers headers;
  // Offer permessage-deflate with no context takeover on either side.
  bool compression = true;
  // Largest inbound message in bytes.
  int64_t read_limit = 32768;
  // Connection settings (proxies, trusted CAs); the default client's when absent.
  std::optional<http::Client> client;
};

class Conn {
 public:
  // Reads the next whole message.
  Result<Message> Read(const Context& ctx);
  Error Write(const Context& ctx, MessageType type, std::string_view data);
  // Sends a close frame and waits (at most 5 s) for the peer's; the
  // connection is closed afterwards in every case.
  Error Close(int code, std::string_view reason);
  // Applies to messages read after the call.
  void SetReadLimit(int64_t limit);
  // Whether permessage-deflate was negotiated.
  bool compression() const;

  struct Impl;

 private:
  friend Result<Conn> Dial(const Context&, const url::URL&, DialOptions);
  friend class NetConn;
  explicit Conn(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

// Accepts ws, wss, http and https URLs.
Result<Conn> Dial(const Context& ctx, const url::URL& u, DialOptions options = {});
Result<Conn> Dial(const Context& ctx, std::string_view raw_url, DialOptions options = {});

// A byte stream over binary messages: Read continues across message
// boundaries (a text message is an error and closes the connection with
// StatusUnsupportedData), each Write sends one binary message. A normal
// close by the peer reads as the end of the stream (0).
class NetConn {
 public:
  explicit NetConn(Conn c) : c_(std::move(c)) {}
  Result<size_t> Read(const Context& ctx, std::span<char> buf);
  Error Write(const Context& ctx, std::string_view data);
  Error Close() { return c_.Close(StatusNormalClosure, ""); }
  Conn& conn() { return c_; }

 private:
  Conn c_;
};

}  // namespace jovix::platform::websocket
