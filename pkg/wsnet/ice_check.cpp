/*
 * Probes an ICE server one URL at a time: the text is parsed, a transport is dialled, and a STUN
 * client on that transport asks for a binding and, for TURN, an allocation. Parse and dial errors
 * come back unchanged, while certain STUN client errors are mapped by their text to two sentinels
 * that callers can test with Is. No connection is kept from one URL to the next.
 */
#include "pkg/wsnet/ice_check.h"

#include <memory>
#include <string>

#include "pkg/wsnet/ice_url.h"
#include "platform/json/parse.h"
#include "platform/stun/client.h"
#include "platform/stun/transport.h"

namespace jovix::wsnet {

namespace errors = platform::errors;
namespace stun = platform::stun;
namespace rtc = platform::webrtc;

const Error ErrMismatchedProtocol = errors::New("mismatched protocols");
const Error ErrInvalidCredentials = errors::New("invalid credentials");

namespace {

// Classification rests on the wording of the STUN client's errors, so rewording those would turn a
// sentinel into a plain error.
bool Contains(const Error& err, std::string_view what) {
  return err.text().find(what) != std::string::npos;
}

// The name a decoder of untyped JSON gives the credential's kind.
std::string CredentialTypeName(const platform::json::RawMessage& raw) {
  auto v = platform::json::Parse(raw.text);
  if (!v.ok()) return "json.RawMessage";
  switch (v->kind()) {
    case platform::json::Kind::kNumber: return "float64";
    case platform::json::Kind::kBool: return "bool";
    case platform::json::Kind::kObject: return "map[string]interface {}";
    case platform::json::Kind::kArray: return "[]interface {}";
    case platform::json::Kind::kNull: return "<nil>";
    case platform::json::Kind::kString: return "string";
  }
  return "json.RawMessage";
}

// The scheme decides encryption and proto the carrier: turns with transport=udp opens DTLS, plain
// turns opens TLS. The insecure flag has no effect on stun and turn.
Result<std::unique_ptr<stun::Transport>> Open(const Context& ctx, const ICEURL& u, bool insecure) {
  stun::TLSOptions tls{.InsecureSkipVerify = insecure};
  if (!u.secure()) {
    return u.proto == ICEProto::kUDP ? stun::DialUDP(ctx, u.host, u.port)
                                     : stun::DialTCP(ctx, u.host, u.port);
  }
  return u.proto == ICEProto::kUDP ? stun::DialDTLS(ctx, u.host, u.port, tls)
                                   : stun::DialTLS(ctx, u.host, u.port, tls);
}

Error CheckURL(const Context& ctx, const rtc::IceServer& server, const std::string& raw,
               const DialICEOptions& opts) {
  auto u = ParseICEURL(raw);
  if (!u.ok()) return u.error();
  // Dialling precedes the credential check, so an unreachable server is reported before a
  // malformed credential. Declared ahead of the client, the transport also outlives it.
  auto transport = Open(ctx, *u, opts.InsecureSkipVerify);
  if (!transport.ok()) return transport.error();

  std::string password;
  // An OAuth credential is skipped here and leaves the password empty.
  if (!server.credential.empty() && server.credential_type == rtc::CredentialType::kPassword) {
    auto text = server.CredentialText();
    if (!text && CredentialTypeName(server.credential) == "<nil>") {
      text = "";  // a null credential is no credential
    } else if (!text) {
      return errors::New("server credential is " + CredentialTypeName(server.credential) +
                         ", expected a string");
    }
    password = *text;
  }

  stun::Client client(**transport, stun::ClientConfig{.Username = server.username,
                                                      .Password = password,
                                                      .Realm = "",
                                                      .RTO = opts.Timeout});
  auto mapped = client.Binding(ctx);
  if (!mapped.ok()) {
    if (Contains(mapped.error(), "retransmissions failed")) return ErrMismatchedProtocol;
    return errors::Wrap(mapped.error(), "binding");
  }
  if (!u->turn()) return {};
  auto alloc = client.Allocate(ctx);
  if (!alloc.ok()) {
    // Only a 400 counts as bad credentials; a 401 falls through and is returned as it came.
    if (Contains(alloc.error(), "error 400")) return ErrInvalidCredentials;
    if (Contains(alloc.error(), "retransmissions failed")) return ErrMismatchedProtocol;
    return alloc.error();
  }
  (void)client.Release(ctx);
  // A failed release is ignored, since the granted allocation already proved the server usable.
  return {};
}

}  // namespace

Error DialICE(const Context& ctx, const rtc::IceServer& server,
              std::optional<DialICEOptions> options) {
  DialICEOptions opts = options.value_or(DialICEOptions{});
  // A server with no URLs passes without any dialling.
  for (const auto& raw : server.urls) {
    if (Error err = CheckURL(ctx, server, raw, opts); !err.ok()) return err;
  }
  return {};
}

}  // namespace jovix::wsnet
