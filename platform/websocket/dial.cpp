// The dial: the upgrade request and its answer over the HTTP client's own
// connection, then Beast's handshake replayed against that answer.
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <span>

#include "platform/text/quote.h"
#include "platform/websocket/internal/conn_impl.h"
#include "platform/websocket/websocket.h"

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

Result<Conn> Dial(const Context& ctx, const url::URL& in, DialOptions options) {
  const std::string what = "failed to WebSocket dial";
  url::URL u = in;
  if (u.scheme == "ws") u.scheme = "http";
  if (u.scheme == "wss") u.scheme = "https";
  if (u.scheme != "http" && u.scheme != "https")
    return errors::New(what + ": unexpected url scheme: " + text::Quote(in.scheme));
  u.fragment.clear();
  if (auto err = http::ValidateHeaders(options.headers); !err.ok()) return errors::Wrap(err, what);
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
  if (auto err = http::WriteRequest(ctx, **conn, req, nullptr); !err.ok())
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
      auto n =
          got->second.Read(rctx, std::span<char>(buf, kRefusalBodyLimit - refusal->body.size()));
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
    std::string r =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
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
  if (!err.ok()) return err;
  return Conn(std::move(impl));
}

}  // namespace jovix::platform::websocket
