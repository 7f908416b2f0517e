// Client: an HTTP/1.1 client that sends exactly the headers its caller sets,
// follows redirects itself (at most 10; credentials dropped when a redirect
// leaves the origin), picks proxies from the environment, verifies TLS
// against the system store, and streams response bodies pull-style.
// Connections are kept alive and reused through the process's transport. A
// Client is immutable and cheap to copy; copies may be used from any thread.
//
// Errors carry the failed step and the address ("dial tcp 127.0.0.1:1:
// connect: connection refused"); callers add the method and URL themselves.
// A step ended by the Context returns the context's error wrapped with the
// step, so errors::Is(err, context::Canceled) holds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/http/headers.h"
#include "platform/http/proxy.h"
#include "platform/url/url.h"

namespace jovix::platform::http {

class Connection;
class Transport;

// A request body read pull-style. Length() is the byte count when known
// (sent with Content-Length), else the body is sent chunked.
class BodySource {
 public:
  virtual ~BodySource() = default;
  // Fills buf with up to buf.size() bytes; 0 at the end.
  virtual Result<size_t> Read(const Context& ctx, std::span<char> buf) = 0;
  virtual std::optional<uint64_t> Length() const { return std::nullopt; }
  // A fresh source from the start, so a 307/308 redirect can send the body
  // again; null when the body cannot be replayed.
  virtual std::unique_ptr<BodySource> Reopen() const { return nullptr; }
};

struct Request {
  std::string method = "GET";
  url::URL url;
  // Sent as given, in order. A "Host" field replaces the URL's host in the
  // Host line; "Content-Length" and "Transfer-Encoding" come from the body.
  Headers headers;
  // At most one of these: bytes with a known length, or a stream.
  std::optional<std::string> body;
  std::shared_ptr<BodySource> body_stream;
};

// A response body: reads straight from the connection, so nothing is held
// beyond a small read window. Read to the end, it hands the connection back
// for reuse; closed (or destroyed) before that, it closes the connection.
class Body {
 public:
  Body();
  Body(Body&&) noexcept;
  Body& operator=(Body&&) noexcept;
  ~Body();

  // Up to buf.size() bytes; 0 at the end of the body.
  Result<size_t> Read(const Context& ctx, std::span<char> buf);
  // The whole body, or its first limit bytes when it is longer.
  Result<std::string> ReadAll(const Context& ctx, size_t limit = SIZE_MAX);
  void Close();
  // For protocol upgrades: the connection, with any bytes read past the
  // head still in its buffer; the body is closed afterwards.
  std::unique_ptr<Connection> Detach();

  struct Impl;
  explicit Body(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

struct Response {
  int status_code = 0;
  std::string reason;  // as received
  Headers headers;
  int64_t content_length = -1;  // -1 when unknown
  url::URL url;                 // of the request that produced this response
  Body body;

  // "404 Not Found".
  std::string Status() const { return std::to_string(status_code) + " " + reason; }
};

struct ClientOptions {
  // Extra trusted CA certificates (PEM), added to the system store; for
  // tests. A client with them has a transport of its own.
  std::string extra_ca_pem;
  // Proxy settings; read from the environment when absent.
  std::optional<ProxyConfig> proxy;
};

class Client {
 public:
  // Proxies from the environment, system trust store, the process's transport.
  Client();
  static Result<Client> Make(const ClientOptions& options);

  Result<Response> Do(const Context& ctx, Request req) const;

  // The connection settings, shared with the WebSocket client.
  Transport& transport() const { return *transport_; }
  const ProxyConfig& proxy() const { return *proxy_; }

 private:
  Client(std::shared_ptr<Transport> t, std::shared_ptr<const ProxyConfig> proxy)
      : transport_(std::move(t)), proxy_(std::move(proxy)) {}
  Result<Response> RoundTrip(const Context& ctx, const Request& req, BodySource* stream_body) const;
  std::shared_ptr<Transport> transport_;
  std::shared_ptr<const ProxyConfig> proxy_;
};

// Wire-level pieces shared with the WebSocket handshake.
struct ResponseHead {
  int status_code = 0;
  std::string reason;
  Headers headers;
  int64_t content_length = -1;
};

// Writes the request head (request line, Host, the caller's headers, framing
// headers) and body. A stream body must be given in stream_body.
Error WriteRequest(const Context& ctx, Connection& conn, const Request& req,
                   BodySource* stream_body);
// Reads a response head (skipping 1xx answers other than 101) and returns it
// with a Body that reads the rest from conn, which it then owns.
Result<std::pair<ResponseHead, Body>> ReadResponse(const Context& ctx,
                                                   std::unique_ptr<Connection> conn,
                                                   bool head_request);

}  // namespace jovix::platform::http
