// A STUN/TURN client for checking a server: a binding request, and a TURN
// allocation with long-term credentials that is released again at once.
// Requests over UDP and DTLS are retransmitted; every request is bounded.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/stun/message.h"
#include "platform/stun/transport.h"

namespace jovix::platform::stun {

struct ClientConfig {
  std::string Username;
  std::string Password;
  // Used until the server names its own in a 401 answer.
  std::string Realm;
  // First retransmission timeout; 0 means kDefaultRTO. Over TCP and TLS,
  // where nothing is resent, a request waits as long as all of UDP's tries.
  std::chrono::milliseconds RTO{0};
};

inline constexpr std::chrono::milliseconds kDefaultRTO{200};
// Sends of one request over UDP/DTLS; the wait doubles up to 8 RTO.
inline constexpr int kMaxAttempts = 7;

struct Allocation {
  Address Relayed;
  Address Mapped;
  std::chrono::seconds Lifetime{0};
};

// One request at a time: not for use from several threads at once.
class Client {
 public:
  // The transport must outlive the client.
  Client(Transport& transport, ClientConfig config);

  // Our address as the server sees it (XOR-MAPPED-ADDRESS).
  Result<Address> Binding(const Context& ctx);
  // A relay (UDP relay transport), authenticating after the server's 401 and
  // renewing the nonce after a 438.
  Result<Allocation> Allocate(const Context& ctx);
  // Ends the allocation made by Allocate (Refresh with lifetime 0).
  Error Release(const Context& ctx);

  // The total time a request waits for its answer.
  std::chrono::milliseconds RequestTimeout() const;

 private:
  Result<Message> Transact(const Context& ctx, const Message& request);
  Result<Message> Authenticated(const Context& ctx, Method method,
                                const std::function<void(Message&)>& fill);
  void Sign(Message& m) const;

  Transport& t_;
  ClientConfig cfg_;
  std::chrono::milliseconds rto_;
  std::string realm_;
  std::string nonce_;
  std::optional<std::array<uint8_t, 16>> key_;
  bool allocated_ = false;
};

// The text of an error answer: "error 401: Unauthorized".
std::string ErrorAnswerText(const Message& m);

}  // namespace jovix::platform::stun
