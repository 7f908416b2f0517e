#include "platform/websocket/websocket.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

#include <boost/beast/websocket.hpp>

#include "platform/http/connection.h"
#include "platform/text/quote.h"
#include "platform/websocket/internal/shim.h"

namespace jovix::platform::websocket {

namespace beast = boost::beast;
namespace bws = boost::beast::websocket;
namespace asio = boost::asio;
using error_code = boost::system::error_code;
using http::IoLoop;

namespace {

constexpr const char* kOffer =
    "permessage-deflate; client_no_context_takeover; server_no_context_takeover";
constexpr size_t kRefusalBodyLimit = 1024;
constexpr auto kRefusalBodyTime = std::chrono::seconds(3);
constexpr auto kCloseTime = std::chrono::seconds(5);

std::string AcceptFor(const std::string& key) {
  std::string in = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(in.data()), in.size(), digest);
  return http::Base64(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// Whether any comma-separated token of the named headers equals token.
bool HasToken(const http::Headers& h, std::string_view name, std::string_view token) {
  for (const auto& v : h.Values(name)) {
    size_t pos = 0;
    while (pos <= v.size()) {
      size_t comma = v.find(',', pos);
      if (comma == std::string::npos) comma = v.size();
      if (http::EqualFold(Trim(std::string_view(v).substr(pos, comma - pos)), token)) return true;
      pos = comma + 1;
    }
  }
  return false;
}

// The value of "Sec-WebSocket-Key" in a raw request head.
std::string KeyIn(const std::string& head) {
  std::string lower = Lower(head);
  auto at = lower.find("\r\nsec-websocket-key:");
  if (at == std::string::npos) return "";
  at += std::strlen("\r\nsec-websocket-key:");
  auto end = head.find("\r\n", at);
  return Trim(std::string_view(head).substr(at, end - at));
}

}  // namespace

std::string StatusName(int code) {
  switch (code) {
    case 1000: return "StatusNormalClosure";
    case 1001: return "StatusGoingAway";
    case 1002: return "StatusProtocolError";
    case 1003: return "StatusUnsupportedData";
    case 1005: return "StatusNoStatusRcvd";
    case 1006: return "StatusAbnormalClosure";
    case 1007: return "StatusInvalidFramePayloadData";
    case 1008: return "StatusPolicyViolation";
    case 1009: return "StatusMessageTooBig";
    case 1010: return "StatusMandatoryExtension";
    case 1011: return "StatusInternalError";
    case 1012: return "StatusServiceRestart";
    case 1013: return "StatusTryAgainLater";
    case 1014: return "StatusBadGateway";
    case 1015: return "StatusTLSHandshake";
    default: return "StatusCode(" + std::to_string(code) + ")";
  }
}

std::string CloseError::text() const {
  return "WebSocket closed: status = " + StatusName(code_) + " (" + std::to_string(code_) +
         ") and reason = " + text::Quote(reason_);
}

int CloseStatus(const Error& err) {
  if (auto* c = errors::As<CloseError>(err)) return c->code();
  return -1;
}

std::string HandshakeError::text() const {
  return "expected handshake response status code 101 but got " + std::to_string(status_code);
}

struct Conn::Impl {
  explicit Impl(std::unique_ptr<http::Connection> c)
      : conn(std::move(c)), ws_(std::in_place, internal::Shim(&conn->stream())), ws(*ws_) {}
  ~Impl() {
    // The I/O thread serves other connections: the stream goes on it.
    conn->loop().Call([this] {
      conn->stream().Close();
      ws_.reset();
    });
  }

  Error Describe(error_code ec, const std::string& what) {
    // A peer that hangs up right after its close frame makes the teardown
    // fail (ENOTCONN); the close frame it sent is still what ended the stream.
    if (ec == bws::error::closed || ws.reason().code != bws::close_code::none) {
      auto r = ws.reason();
      int code = r.code == bws::close_code::none ? StatusNoStatusRcvd : static_cast<int>(r.code);
      return errors::Wrap(errors::Make<CloseError>(code, std::string(r.reason.c_str())), what);
    }
    if (ec == bws::error::message_too_big || ec == beast::http::error::buffer_overflow) {
      return errors::WithCause(what + ": message exceeds the read limit of " +
                                   std::to_string(read_limit.load()) + " bytes",
                               errors::Make<CloseError>(StatusMessageTooBig, ""));
    }
    return errors::New(what + ": " + http::NetErrorText(ec));
  }

  std::unique_ptr<http::Connection> conn;
  std::optional<bws::stream<internal::Shim>> ws_;
  bws::stream<internal::Shim>& ws;
  std::mutex read_mu;
  std::mutex write_mu;
  std::atomic<bool> close_started{false};
  std::atomic<int64_t> read_limit{0};
  bool compression = false;
  bool eof = false;  // the byte stream saw a normal close
};

Result<Conn> Dial(const Context& ctx, std::string_view raw_url, DialOptions options) {
  auto u = url::Parse(raw_url);
  // The parser's message quotes the whole URL, password included: leave it out.
  if (!u.ok()) return errors::New("failed to WebSocket dial: failed to parse url");
  return Dial(ctx, *u, std::move(options));
}

Result<Conn> Dial(const Context& ctx, const url::URL& in, DialOptions options) {
  const std::string what = "failed to WebSocket dial";
  url::URL u = in;
  if (u.scheme == "ws") u.scheme = "http";
  if (u.scheme == "wss") u.scheme = "https";
  if (u.scheme != "http" && u.scheme != "https")
    return errors::New(what + ": unexpected url scheme: " + text::Quote(in.scheme));
  u.fragment.clear();
  if (auto err = http::ValidateHeaders(options.headers)) return errors::Wrap(err, what);
  http::Client client = options.client ? *options.client : http::Client();

  auto conn = http::Connection::Dial(ctx, u, client.transport(), client.proxy());
  if (!conn.ok()) return errors::Wrap(conn.error(), what);

  unsigned char nonce[16];
  RAND_bytes(nonce, sizeof nonce);
  std::string key = http::Base64(std::string_view(reinterpret_cast<char*>(nonce), sizeof nonce));
  http::Request req;
  req.url = u;
  req.headers = options.headers;
  req.headers.Set("Connection", "Upgrade");
  req.headers.Set("Upgrade", "websocket");
  req.headers.Set("Sec-WebSocket-Version", "13");
  req.headers.Set("Sec-WebSocket-Key", key);
  if (options.compression) req.headers.Set("Sec-WebSocket-Extensions", kOffer);
  else req.headers.Del("Sec-WebSocket-Extensions");
  if (auto err = http::WriteRequest(ctx, **conn, req, nullptr))
    return errors::Wrap(err, what + ": failed to send handshake request");
  auto got = http::ReadResponse(ctx, std::move(*conn), false);
  if (!got.ok()) return errors::Wrap(got.error(), what + ": failed to send handshake request");
  auto& head = got->first;

  if (head.status_code != 101) {
    auto refusal = std::make_shared<HandshakeError>();
    refusal->url = in.Redacted();
    refusal->status_code = head.status_code;
    refusal->reason = head.reason;
    refusal->headers = head.headers;
    auto [rctx, cancel] = context::WithTimeout(ctx, kRefusalBodyTime);
    char buf[kRefusalBodyLimit];
    while (refusal->body.size() < kRefusalBodyLimit) {
      auto n = got->second.Read(rctx, std::span<char>(buf, kRefusalBodyLimit - refusal->body.size()));
      if (!n.ok() || *n == 0) break;
      refusal->body.append(buf, *n);
    }
    cancel();
    return errors::Wrap(errors::FromPayload(refusal), what);
  }

  if (!HasToken(head.headers, "Connection", "upgrade"))
    return errors::New(what + ": WebSocket protocol violation: Connection header " +
                       text::Quote(head.headers.Get("Connection")) + " does not contain Upgrade");
  if (!HasToken(head.headers, "Upgrade", "websocket"))
    return errors::New(what + ": WebSocket protocol violation: Upgrade header " +
                       text::Quote(head.headers.Get("Upgrade")) + " does not contain websocket");
  if (head.headers.Get("Sec-WebSocket-Accept") != AcceptFor(key))
    return errors::New(what + ": WebSocket protocol violation: invalid Sec-WebSocket-Accept " +
                       text::Quote(head.headers.Get("Sec-WebSocket-Accept")) + ", key " +
                       text::Quote(key));
  std::string extensions;
  for (const auto& v : head.headers.Values("Sec-WebSocket-Extensions"))
    extensions += (extensions.empty() ? "" : ", ") + v;
  bool deflate = false;
  if (!extensions.empty()) {
    std::string name = Lower(Trim(std::string_view(extensions).substr(0, extensions.find(';'))));
    if (!options.compression || name != "permessage-deflate" ||
        extensions.find(',') != std::string::npos)
      return errors::New(what + ": WebSocket protocol violation: unsupported extensions " +
                         text::Quote(extensions));
    deflate = true;
  }

  auto impl = std::make_shared<Conn::Impl>(got->second.Detach());
  auto& c = *impl->conn;
  auto data = c.buffer().data();
  std::string leftover(static_cast<const char*>(data.data()), data.size());
  c.buffer().clear();

  bws::permessage_deflate pmd;
  pmd.client_enable = deflate;
  pmd.server_no_context_takeover = true;
  pmd.client_no_context_takeover = true;
  impl->ws.set_option(pmd);
  impl->ws.auto_fragment(false);
  impl->ws.read_message_max(static_cast<size_t>(options.read_limit));
  impl->read_limit = options.read_limit;
  impl->compression = deflate;
  impl->ws.next_layer().Intercept([extensions, leftover](const std::string& written) {
    std::string r = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                    "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                    AcceptFor(KeyIn(written)) + "\r\n";
    if (!extensions.empty()) r += "Sec-WebSocket-Extensions: " + extensions + "\r\n";
    r += "\r\n";
    return r + leftover;
  });
  std::string host = u.host, target = u.RequestURI();
  Error err = c.Run(
      ctx, what,
      [&](IoLoop::Done done) {
        impl->ws.async_handshake(host, target, [done](error_code ec) { done(ec); });
      },
      [&](error_code ec) { return errors::New(what + ": " + ec.message()); });
  if (err) return err;
  return Conn(std::move(impl));
}

Result<Message> Conn::Read(const Context& ctx) {
  auto& im = *impl_;
  std::lock_guard lk(im.read_mu);
  beast::flat_buffer buf;
  Error err = im.conn->Run(
      ctx, "failed to read",
      [&](IoLoop::Done done) {
        im.ws.async_read(buf, [done](error_code ec, size_t) { done(ec); });
      },
      [&](error_code ec) { return im.Describe(ec, "failed to read"); });
  if (err) return err;
  Message m;
  m.type = im.ws.got_text() ? MessageType::kText : MessageType::kBinary;
  auto d = buf.data();
  m.data.assign(static_cast<const char*>(d.data()), d.size());
  return m;
}

Error Conn::Write(const Context& ctx, MessageType type, std::string_view data) {
  auto& im = *impl_;
  std::lock_guard lk(im.write_mu);
  return im.conn->Run(
      ctx, "failed to write",
      [&](IoLoop::Done done) {
        im.ws.binary(type == MessageType::kBinary);
        im.ws.async_write(asio::buffer(data.data(), data.size()),
                          [done](error_code ec, size_t) { done(ec); });
      },
      [&](error_code ec) { return im.Describe(ec, "failed to write"); });
}

Error Conn::Close(int code, std::string_view reason) {
  auto& im = *impl_;
  if (im.close_started.exchange(true)) return {};
  if (im.conn->broken()) return {};
  // A close frame's reason holds at most 123 bytes.
  bws::close_reason cr(static_cast<bws::close_code>(code),
                       beast::string_view(reason.data(), std::min<size_t>(reason.size(), 123)));
  auto [ctx, cancel] = context::WithTimeout(Context(), kCloseTime);
  Error err = im.conn->Run(
      ctx, "failed to close WebSocket",
      [&](IoLoop::Done done) {
        if (!im.ws.is_open()) {
          done({});
          return;
        }
        im.ws.async_close(cr, [done](error_code ec) { done(ec); });
      },
      [&](error_code ec) {
        if (ec == bws::error::closed || ec == asio::error::operation_aborted) return Error{};
        return im.Describe(ec, "failed to close WebSocket");
      });
  cancel();
  im.conn->loop().Call([&] { im.conn->stream().Close(); });
  im.conn->MarkBroken();
  return err;
}

void Conn::SetReadLimit(int64_t limit) {
  auto& im = *impl_;
  im.read_limit = limit;
  im.conn->loop().Call([&] { im.ws.read_message_max(static_cast<size_t>(limit)); });
}

bool Conn::compression() const { return impl_->compression; }

Result<size_t> NetConn::Read(const Context& ctx, std::span<char> buf) {
  auto& im = *c_.impl_;
  std::lock_guard lk(im.read_mu);
  if (im.eof) return size_t{0};
  if (buf.empty()) return size_t{0};
  for (;;) {
    size_t n = 0;
    Error err = im.conn->Run(
        ctx, "failed to read",
        [&](IoLoop::Done done) {
          im.ws.async_read_some(asio::buffer(buf.data(), buf.size()),
                                [&n, done](error_code ec, size_t k) {
                                  n = k;
                                  done(ec);
                                });
        },
        [&](error_code ec) { return im.Describe(ec, "failed to read"); });
    if (err) {
      int code = CloseStatus(err);
      if (code == StatusNormalClosure || code == StatusGoingAway) {
        im.eof = true;
        return size_t{0};
      }
      return err;
    }
    if (im.ws.got_text()) {
      (void)c_.Close(StatusUnsupportedData, "expected binary message");
      return errors::New("failed to read: expected a binary message but got a text message");
    }
    if (n > 0) return n;
  }
}

Error NetConn::Write(const Context& ctx, std::string_view data) {
  return c_.Write(ctx, MessageType::kBinary, data);
}

}  // namespace jovix::platform::websocket
