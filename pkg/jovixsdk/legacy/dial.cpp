#include "pkg/jovixsdk/legacy/client.h"
#include "pkg/jovixsdk/legacy/http_error.h"

namespace jovix::legacy {

namespace websocket = platform::websocket;

Result<websocket::Conn> DefaultClient::dialWebsocket(const Context& ctx, std::string_view path,
                                                     const requestOptionList& opts) const {
  requestOptions o = applyOptions(opts);
  websocket::DialOptions d;
  // The token is the only header of our own; no Authorization, and the
  // platform's default connection settings.
  d.headers.Set("Session-Token", token_);
  auto conn = websocket::Dial(ctx, websocketURL(path, o), std::move(d));
  if (conn.ok()) return conn;
  if (const auto* refused = platform::errors::As<websocket::HandshakeError>(conn.error())) {
    return NewHTTPError(refused->url, refused->status_code, refused->body);
  }
  return conn.error();
}

}  // namespace jovix::legacy
