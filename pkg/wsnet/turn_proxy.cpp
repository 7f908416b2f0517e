/*
 * Opens a WebSocket to the deployment's TURN relay and hands it to the WebRTC stack as a byte
 * stream. Dial derives the relay URL from the base URL, sends the token as a header and wraps the
 * resulting connection in turnProxyConn. The stack reaches Dial through the function made by
 * AsTcpDialer.
 */
#include "pkg/wsnet/turn_proxy.h"

#include <chrono>
#include <mutex>

#include "pkg/jovixsdk/legacy/http_error.h"
#include "platform/json/writer.h"
#include "platform/websocket/websocket.h"
#include "slog/field.h"

namespace jovix::wsnet {

namespace errors = platform::errors;
namespace rtc = platform::webrtc;
namespace websocket = platform::websocket;

namespace {

constexpr std::chrono::seconds kTURNProxyDialTimeout{15};

// The relay WebSocket as a byte stream; not tied to any caller's context, it
// lives until the stack closes it.
class turnProxyConn : public rtc::ByteStream {
 public:
  explicit turnProxyConn(websocket::Conn c) : nc_(std::move(c)) {}
  ~turnProxyConn() override { Close(); }

  Result<size_t> Read(std::span<char> buf) override {
    return nc_.Read(platform::context::Background(), buf);
  }
  Error Write(std::span<const char> data) override {
    return nc_.Write(platform::context::Background(), std::string_view(data.data(), data.size()));
  }
  void Close() override {
    // Both an explicit Close and the destructor come here; only the first call closes the
    // connection.
    std::call_once(closed_, [this] { (void)nc_.Close(); });
  }

 private:
  websocket::NetConn nc_;
  std::once_flag closed_;
};

}  // namespace

rtc::IceServer TURNProxyICECandidate() {
  return rtc::IceServer::Password({"turn:127.0.0.1:3478?transport=tcp"},
                                  std::string(kTURNProxyMarker), kTURNProxyMarker);
}

Result<std::unique_ptr<rtc::ByteStream>> turnProxyDialer::Dial(const Context& ctx,
                                                               const std::string&, uint16_t) const {
  // A copy, as Dial is const and later dials need the http or https scheme again.
  platform::url::URL u = baseURL_;
  if (u.scheme == "http") {
    u.scheme = "ws";
  } else if (u.scheme == "https") {
    u.scheme = "wss";
  } else {
    return errors::New("invalid turn url addr scheme provided");
  }
  u.path = "/api/private/turn";
  // An escaped or opaque form left from the base URL would not match the new path.
  u.raw_path.clear();
  u.opaque.clear();

  // The limit covers the dial alone. The context is cancelled on return, which does not touch the
  // stream, as its reads and writes use the background context.
  auto [dctx, cancel] = platform::context::WithTimeout(ctx, kTURNProxyDialTimeout);
  platform::context::ScopedCancel done(cancel);
  websocket::DialOptions opts;
  opts.headers.Set("Session-Token", token_);
  // It carries encrypted DTLS records: compressing them only costs time.
  opts.compression = false;
  auto conn = websocket::Dial(dctx, u, std::move(opts));
  if (!conn.ok()) {
    // When the server answered but refused the upgrade, its status and body are kept as an HTTP
    // error; other failures get the "dial: " prefix.
    if (const auto* refused = errors::As<websocket::HandshakeError>(conn.error())) {
      return legacy::NewHTTPError(refused->url, refused->status_code, refused->body);
    }
    return errors::Wrap(conn.error(), "dial");
  }
  return std::unique_ptr<rtc::ByteStream>(std::make_unique<turnProxyConn>(std::move(*conn)));
}

rtc::TcpDialer turnProxyDialer::AsTcpDialer() const {
  // The returned function holds its own copy, so it may outlive this dialer.
  turnProxyDialer self = *this;
  return [self](const Context& ctx, const std::string& host, uint16_t port) {
    return self.Dial(ctx, host, port);
  };
}

Result<std::string> turnProxyDialer::MarshalJSON() const {
  platform::json::Writer w;
  w.BeginObject();
  w.Key("baseURL");
  w.String(baseURL_.Redacted());
  w.Key("token");
  w.String(slog::Mask(token_));
  w.EndObject();
  return w.Take();
}

}  // namespace jovix::wsnet
