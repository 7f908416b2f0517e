// The agent's check of an ICE server that a client offers: every URL is
// dialled with its own transport and must answer a STUN binding, and a TURN
// URL must also grant (and give back) a relay allocation.
#pragma once

#include <chrono>
#include <optional>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/webrtc/config.h"

namespace jovix::wsnet {

extern const Error ErrMismatchedProtocol;  // "mismatched protocols"
extern const Error ErrInvalidCredentials;  // "invalid credentials"

struct DialICEOptions {
  // First retransmission timeout of the STUN client; 0 means its default.
  std::chrono::milliseconds Timeout{0};
  // Skip certificate checks for stuns and turns URLs.
  bool InsecureSkipVerify = false;
};

// Checks the server's URLs in order and returns the first failure.
Error DialICE(const Context& ctx, const platform::webrtc::IceServer& server,
              std::optional<DialICEOptions> options = std::nullopt);

}  // namespace jovix::wsnet
