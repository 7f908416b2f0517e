// ICE server URLs (stun, stuns, turn and turns, as in RFC 7064 and 7065):
// the scheme, host, port and transport that the ICE server check dials and
// that decide the peer connection's gathering.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace jovix::wsnet {

enum class ICEScheme { kStun, kStuns, kTurn, kTurns };
enum class ICEProto { kUDP, kTCP };

struct ICEURL {
  ICEScheme scheme = ICEScheme::kStun;
  std::string host;  // without brackets
  uint16_t port = 0;
  ICEProto proto = ICEProto::kUDP;

  bool secure() const { return scheme == ICEScheme::kStuns || scheme == ICEScheme::kTurns; }
  bool turn() const { return scheme == ICEScheme::kTurn || scheme == ICEScheme::kTurns; }
  // "host:port", the host bracketed when it holds a colon.
  std::string Address() const;
};

// A missing port is 3478 (stun, turn) or 5349 (stuns, turns); stun URLs take
// no query; a turn URL's only query is transport=udp or transport=tcp.
Result<ICEURL> ParseICEURL(std::string_view raw);

}  // namespace jovix::wsnet
