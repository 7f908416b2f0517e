#include "platform/websocket/websocket.h"

#include "platform/text/quote.h"

namespace jovix::platform::websocket {

// A code without a case keeps its number: 4001 gives "StatusCode(4001)".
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

// Looks through wrapped errors, so it also finds the CloseError that Describe puts under a
// message. Returns -1 if there is none.
int CloseStatus(const Error& err) {
  if (auto* c = errors::As<CloseError>(err)) return c->code();
  return -1;
}

std::string HandshakeError::text() const {
  return "expected handshake response status code 101 but got " + std::to_string(status_code);
}

Result<Conn> Dial(const Context& ctx, std::string_view raw_url, DialOptions options) {
  auto u = url::Parse(raw_url);
  // The parser's message quotes the whole URL, password included: leave it out.
  if (!u.ok()) return errors::New("failed to WebSocket dial: failed to parse url");
  return Dial(ctx, *u, std::move(options));
}

}  // namespace jovix::platform::websocket
