/*
 * Builds the broker URLs, prepares masked copies of signalling data for logs, and decides which
 * address a proxy channel may reach. A channel's protocol string is split into network, host and
 * port, then held against the session's policies, with loopback spellings reduced to one name on
 * both sides of the comparison. The masking works on copies, so the data to be sent stays as it
 * was. Refusals and dial failures become typed errors that callers can tell apart.
 */
#include "pkg/wsnet/signal.h"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <charconv>

#include "platform/text/quote.h"
#include "slog/field.h"

namespace jovix::wsnet {

namespace errors = platform::errors;

namespace {

// Plain ws is chosen for "http" alone; any other scheme gives wss.
std::string brokerScheme(const platform::url::URL& u) { return u.scheme == "http" ? "ws" : "wss"; }

// Splits "host:port" where the last colon separates the port and a host in
// brackets may hold colons. false when the form is wrong.
bool splitHostPort(std::string_view hostport, std::string& host, std::string& port) {
  // For "[::1]:22" the last colon is at 5 and the bracket closes at 4, so the host is "::1" and
  // the port "22". An unbracketed "::1:22" is refused, since its host part would still hold
  // colons.
  size_t colon = hostport.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view h = hostport.substr(0, colon);
  if (!h.empty() && h.front() == '[') {
    size_t end = hostport.find(']');
    // the closing bracket must end the host right before the port's colon
    if (end == std::string_view::npos || end + 1 != colon) return false;
    h = hostport.substr(1, end - 1);
    if (h.find_first_of("[]") != std::string_view::npos) return false;
  } else if (h.find_first_of(":[]") != std::string_view::npos) {
    return false;
  }
  std::string_view p = hostport.substr(colon + 1);
  if (p.find_first_of("[]") != std::string_view::npos) return false;
  // The outputs are written only on success; an empty host or port passes here and is left to the
  // caller.
  host.assign(h);
  port.assign(p);
  return true;
}

// A decimal port, optionally signed, in 0..65535.
std::optional<uint16_t> parsePort(std::string_view s) {
  std::string_view digits = s;
  bool neg = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    neg = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // Trailing characters are an error, so "22x" fails instead of being read as 22.
  if (ec != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
  // "-0" is accepted as 0, while "-1" is not.
  if (neg && v != 0) return std::nullopt;
  if (v > 65535) return std::nullopt;
  return static_cast<uint16_t>(v);
}

}  // namespace

std::string ListenEndpoint(const platform::url::URL& baseURL, std::string_view token) {
  return fmt::format("{}://{}{}?service_token={}", brokerScheme(baseURL), baseURL.host,
                     "/api/private/tavrun/listen", token);
}

std::string ConnectEndpoint(const platform::url::URL& baseURL, std::string_view workspaceID,
                            std::string_view token) {
  return fmt::format("{}://{}{}{}{}{}", brokerScheme(baseURL), baseURL.host, "/api/private/tavrun/",
                     workspaceID, "/connect?session_token=", token);
}

std::string maskedBrokerURL(std::string_view brokerURL) {
  std::string out(brokerURL);
  for (std::string_view key : {"session_token=", "service_token="}) {
    // The search starts at the query, so a key name in the path is left alone.
    size_t q = out.find('?');
    while (q != std::string::npos) {
      size_t at = out.find(key, q);
      if (at == std::string::npos) break;
      // The key must begin a parameter: in "?x_session_token=a" it follows an underscore and is
      // passed over.
      if (out[at - 1] != '?' && out[at - 1] != '&') {
        q = at + 1;
        continue;
      }
      size_t start = at + key.size();
      size_t end = out.find_first_of("&#", start);
      if (end == std::string::npos) end = out.size();
      std::string masked = slog::Mask(std::string_view(out).substr(start, end - start));
      out.replace(start, end - start, masked);
      // The mask may differ in length from the value, so the search resumes after the new text.
      q = start + masked.size();
    }
  }
  return out;
}

std::vector<platform::webrtc::IceServer> maskedICEServers(
    const std::vector<platform::webrtc::IceServer>& servers) {
  std::vector<platform::webrtc::IceServer> out = servers;
  for (auto& s : out) {
    // The field holds JSON text, hence the added quotes. Mask is given a fixed "x", so its result
    // cannot depend on the real credential.
    if (!s.credential.empty()) s.credential.text = "\"" + slog::Mask("x") + "\"";
  }
  return out;
}

namespace {

// The session's ICE password authenticates its connectivity checks.
void maskICEPassword(platform::webrtc::SessionDescription& desc) {
  constexpr std::string_view key = "a=ice-pwd:";
  std::string& sdp = desc.sdp;
  // A description can hold several password lines, so the loop goes on to the end. It edits in
  // place; callers pass a copy.
  for (size_t at = sdp.find(key); at != std::string::npos; at = sdp.find(key, at)) {
    const size_t start = at + key.size();
    size_t end = sdp.find_first_of("\r\n", start);
    if (end == std::string::npos) end = sdp.size();
    std::string masked = slog::Mask(std::string_view(sdp).substr(start, end - start));
    sdp.replace(start, end - start, masked);
    at = start + masked.size();
  }
}

}  // namespace

Result<std::string> maskedMessage::MarshalJSON() const {
  BrokerMessage copy = msg;
  // A null list is left null, so the log still tells it from an empty one.
  if (!copy.Servers.is_null())
    copy.Servers =
        platform::json::List<platform::webrtc::IceServer>(maskedICEServers(copy.Servers));
  if (copy.Offer) maskICEPassword(*copy.Offer);
  if (copy.Answer) maskICEPassword(*copy.Answer);
  return platform::json::Marshal(copy);
}

Result<std::string> maskedDescription::MarshalJSON() const {
  platform::webrtc::SessionDescription copy = desc;
  maskICEPassword(copy);
  return platform::json::Marshal(copy);
}

bool DialPolicy::permits(std::string_view network, std::string_view host, uint16_t port) const {
  if (!Network.empty() && Network != network) return false;
  if (!Host.empty() && canonicalizeHost(Host) != host) return false;
  // Port 0 in a policy means any port, so a policy cannot single out port 0.
  if (Port != 0 && Port != port) return false;
  return true;
}

std::string canonicalizeHost(std::string_view host) {
  if (!host.empty() && host.front() == '[') host.remove_prefix(1);
  if (!host.empty() && host.back() == ']') host.remove_suffix(1);
  std::string h(host);
  in_addr v4{};
  if (inet_pton(AF_INET, h.c_str(), &v4) == 1) {
    if ((ntohl(v4.s_addr) >> 24) == 127) return "localhost";
    return h;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return "localhost";
    // An IPv4-mapped loopback address is loopback too.
    if (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127) return "localhost";
  }
  // Names and other addresses keep their spelling: letter case is not folded and IPv6 text is not
  // shortened.
  return h;
}

std::string notPermittedByPolicyError::text() const {
  return fmt::format("connections are not permitted to {} by policy",
                     platform::text::Quote(protocol_));
}

Result<DialAddress> BrokerMessage::getAddress(std::string_view protocol) const {
  std::string proto(protocol);
  // The first colon ends the network and the last one starts the port: "tcp:[::1]:22" gives "tcp",
  // "::1" and "22".
  size_t colon = protocol.find(':');
  std::string host, port;
  if (colon == std::string_view::npos || !splitHostPort(protocol.substr(colon + 1), host, port)) {
    return errors::New(fmt::format("invalid dial address: {}", proto));
  }
  std::string network(protocol.substr(0, colon));
  if (network.empty()) {
    return errors::New(
        fmt::format("invalid dial address {} network: {}", platform::text::Quote(proto), network));
  }
  if (host.empty()) {
    return errors::New(
        fmt::format("invalid dial address {} host: {}", platform::text::Quote(proto), host));
  }
  auto p = parsePort(port);
  if (!p) {
    return errors::New(
        fmt::format("invalid dial address {} port: {}", platform::text::Quote(proto), port));
  }
  // Without policies no address is refused on these grounds. Otherwise one matching entry is
  // enough, and the typed error lets callers tell a refusal from a malformed address.
  if (!Policies.empty()) {
    std::string canonical = canonicalizeHost(host);
    bool ok = false;
    for (const auto& policy : Policies) {
      if (policy.permits(network, canonical, *p)) {
        ok = true;
        break;
      }
    }
    if (!ok) return errors::Make<notPermittedByPolicyError>(proto);
  }
  // The address keeps the host and port as written, not the canonical host or parsed number; a
  // host with colons gets its brackets back.
  std::string address =
      host.find(':') != std::string::npos ? "[" + host + "]:" + port : host + ":" + port;
  return DialAddress{network, address};
}

Error DialChannelResponse::AsError() const {
  // An empty Err means success whatever Code says.
  if (Err.empty()) return {};
  if (Code == CodeDialErr) return errors::Make<OpError>(Op, Net, Err);
  return errors::New(Err);
}

std::string OpError::text() const {
  std::string s = Op;
  if (!Net.empty()) s += " " + Net;
  return s + ": " + Err;
}

}  // namespace jovix::wsnet
