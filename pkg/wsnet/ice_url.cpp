/*
 * Splits an ICE URL into scheme, query, host and port, and returns the result only when all parts
 * pass. The scheme is settled first because the later steps ask secure() and turn() whether a
 * query is allowed and which transport and port are the defaults. Every refusal goes through one
 * helper that quotes the whole input. No name is resolved here.
 */
#include "pkg/wsnet/ice_url.h"

#include <charconv>

#include "platform/text/quote.h"

namespace jovix::wsnet {

namespace errors = platform::errors;

namespace {

// Folds ASCII letters only, whatever the locale. The host is never passed through it and keeps its
// case.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string ICEURL::Address() const {
  // Without brackets the colons of an IPv6 host would run into the port: "::1" with port 5 becomes
  // "[::1]:5".
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return h + ":" + std::to_string(port);
}

Result<ICEURL> ParseICEURL(std::string_view raw) {
  auto fail = [&](std::string_view why) {
    return errors::New("parse ICE URL " + platform::text::Quote(raw) + ": " + std::string(why));
  };
  // The first colon ends the scheme, so "host:3478" is refused for the unknown scheme "host".
  size_t colon = raw.find(':');
  if (colon == std::string_view::npos) return fail("missing scheme");
  ICEURL u;
  std::string scheme = Lower(raw.substr(0, colon));
  if (scheme == "stun") {
    u.scheme = ICEScheme::kStun;
  } else if (scheme == "stuns") {
    u.scheme = ICEScheme::kStuns;
  } else if (scheme == "turn") {
    u.scheme = ICEScheme::kTurn;
  } else if (scheme == "turns") {
    u.scheme = ICEScheme::kTurns;
  } else {
    return fail("unknown scheme");
  }
  std::string_view rest = raw.substr(colon + 1);
  if (rest.starts_with("//")) return fail("unexpected \"//\"");
  std::string_view query;
  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
    // This refuses a bare trailing question mark too, as in "stun:host?".
    if (!u.turn()) return fail("queries not supported in stun address");
  }
  u.proto = u.scheme == ICEScheme::kStuns || u.scheme == ICEScheme::kTurns ? ICEProto::kTCP
                                                                           : ICEProto::kUDP;
  if (u.turn() && !query.empty()) {
    std::string q = Lower(query);
    // The whole query is compared, so a second parameter after the transport is refused.
    if (q == "transport=udp") {
      u.proto = ICEProto::kUDP;
    } else if (q == "transport=tcp") {
      u.proto = ICEProto::kTCP;
    } else {
      return fail("invalid transport");
    }
  } else if (u.turn() && raw.find('?') != std::string_view::npos) {
    // "turn:host?" leaves the query empty, just like no query at all, so the raw text is searched
    // again to tell them apart.
    return fail("invalid transport");
  }

  std::string_view port_text;
  if (rest.starts_with("[")) {
    size_t close = rest.find(']');
    if (close == std::string_view::npos) return fail("missing \"]\" in host");
    // For "[::1]:5" the closing bracket is at index 4, which gives the host "::1" and leaves ":5".
    u.host = std::string(rest.substr(1, close - 1));
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return fail("unexpected text after host");
      port_text = after.substr(1);
      if (port_text.empty()) return fail("missing port");
    }
  } else {
    size_t c = rest.rfind(':');
    if (c != std::string_view::npos) {
      // A second colon means an unbracketed IPv6 address or stray text, where the port cannot be
      // told from the host.
      if (rest.substr(0, c).find(':') != std::string_view::npos)
        return fail("too many colons in address");
      u.host = std::string(rest.substr(0, c));
      port_text = rest.substr(c + 1);
      if (port_text.empty()) return fail("missing port");
    } else {
      u.host = std::string(rest);
    }
  }
  if (u.host.empty()) return fail("missing host");
  // Catches leftovers of the bracket split too: "[[x]" yields the host "[x".
  if (u.host.find_first_of("/@ []") != std::string::npos) return fail("invalid host");
  if (port_text.empty()) {
    u.port = u.secure() ? 5349 : 3478;
  } else {
    unsigned v = 0;
    auto [p, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), v);
    // The end pointer rejects trailing text such as "80x", and the range is checked before the
    // cast, which would turn 65536 into 0.
    if (ec != std::errc() || p != port_text.data() + port_text.size() || v == 0 || v > 65535) {
      return fail("invalid port");
    }
    u.port = static_cast<uint16_t>(v);
  }
  return u;
}

}  // namespace jovix::wsnet
