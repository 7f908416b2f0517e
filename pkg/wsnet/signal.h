// The signalling between a client and a workspace agent, relayed by the
// deployment's broker: the two broker URLs, the one message both sides send,
// the data-channel kinds, the address a proxy channel asks the agent to dial
// (with the session's policy check) and the agent's answer on that channel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/json/record.h"
#include "platform/url/url.h"
#include "platform/webrtc/config.h"
#include "platform/webrtc/peer_connection.h"

namespace jovix::wsnet {

// The agent's broker URL: ws(s)://host/api/private/tavrun/listen?service_token=T.
std::string ListenEndpoint(const platform::url::URL& baseURL, std::string_view token);
// The client's broker URL for a workspace:
// ws(s)://host/api/private/tavrun/<workspace>/connect?session_token=T.
std::string ConnectEndpoint(const platform::url::URL& baseURL, std::string_view workspaceID,
                            std::string_view token);

// The URL with the values of its "session_token" and "service_token" query
// parameters masked, for logs.
std::string maskedBrokerURL(std::string_view brokerURL);
// A copy of the servers with every credential masked, for logs.
std::vector<platform::webrtc::IceServer> maskedICEServers(
    const std::vector<platform::webrtc::IceServer>& servers);
// The label and protocol of the control channel.
inline constexpr std::string_view controlChannel = "control";
// The label of every proxy channel; its protocol is "<network>:<address>".
inline constexpr std::string_view proxyChannel = "proxy";

// One destination the agent may dial for a session; empty fields match any.
struct DialPolicy {
  std::string Network;
  std::string Host;
  uint16_t Port = 0;

  // host is already canonical (canonicalizeHost).
  bool permits(std::string_view network, std::string_view host, uint16_t port) const;

  bool operator==(const DialPolicy&) const = default;
  static constexpr auto Describe() {
    namespace json = platform::json;
    return json::Fields(json::Field("Network", "network", &DialPolicy::Network),
                        json::Field("Host", "address", &DialPolicy::Host),
                        json::Field("Port", "port", &DialPolicy::Port));
  }
};

// The network and the address ("host:port") a proxy channel asks for.
struct DialAddress {
  std::string network;
  std::string address;
};

// The one signalling message. All seven keys are always written.
struct BrokerMessage {
  std::optional<platform::webrtc::SessionDescription> Offer;
  platform::json::List<platform::webrtc::IceServer> Servers;
  std::string TURNProxyURL;
  platform::json::List<DialPolicy> Policies;
  std::string Error;
  std::optional<platform::webrtc::SessionDescription> Answer;
  std::string Candidate;

  // Parses a proxy channel's protocol and checks it against this offer's
  // policies; a refusal carries a notPermittedByPolicyError.
  Result<DialAddress> getAddress(std::string_view protocol) const;

  static constexpr auto Describe() {
    namespace json = platform::json;
    return json::Fields(json::Field("Offer", "offer", &BrokerMessage::Offer),
                        json::Field("Servers", "servers", &BrokerMessage::Servers),
                        json::Field("TURNProxyURL", "turn_proxy_url", &BrokerMessage::TURNProxyURL),
                        json::Field("Policies", "ports", &BrokerMessage::Policies),
                        json::Field("Error", "error", &BrokerMessage::Error),
                        json::Field("Answer", "answer", &BrokerMessage::Answer),
                        json::Field("Candidate", "candidate", &BrokerMessage::Candidate));
  }
};

// The message as JSON with the servers' credentials and the session
// descriptions' ICE passwords masked, for logs. It keeps a copy: a sink may
// hold the entry longer than the message lives.
struct maskedMessage {
  BrokerMessage msg;
  Result<std::string> MarshalJSON() const;
};

// A session description as JSON with its ICE passwords masked, for logs.
struct maskedDescription {
  platform::webrtc::SessionDescription desc;
  Result<std::string> MarshalJSON() const;
};

// "localhost" for loopback addresses (brackets removed first), else the host
// unchanged. Nothing is resolved.
std::string canonicalizeHost(std::string_view host);

// The refusal of a proxy channel's address by the session's policies.
class notPermittedByPolicyError : public platform::errors::Payload {
 public:
  explicit notPermittedByPolicyError(std::string protocol) : protocol_(std::move(protocol)) {}
  // connections are not permitted to "<protocol>" by policy
  std::string text() const override;
  const std::string& protocol() const { return protocol_; }

 private:
  std::string protocol_;
};

// Codes of the agent's answer on a proxy channel.
inline constexpr std::string_view CodeBadAddressErr = "bad_address_error";
inline constexpr std::string_view CodePermissionErr = "permission_error";
inline constexpr std::string_view CodeDialErr = "dial_error";

// The agent's answer, the first message on every proxy channel; the keys are
// the field names themselves.
struct DialChannelResponse {
  std::string Code;
  std::string Err;
  std::string Net;
  std::string Op;

  // Nothing for an empty Err; an OpError for "dial_error"; else a plain
  // error with the Err text.
  Error AsError() const;

  bool operator==(const DialChannelResponse&) const = default;
  static constexpr auto Describe() {
    namespace json = platform::json;
    return json::Fields(json::Field("Code", "Code", &DialChannelResponse::Code),
                        json::Field("Err", "Err", &DialChannelResponse::Err),
                        json::Field("Net", "Net", &DialChannelResponse::Net),
                        json::Field("Op", "Op", &DialChannelResponse::Op));
  }
};

// A failed network operation the agent reported: "<op> <net>: <err>", the
// network and its blank left out when empty.
class OpError : public platform::errors::Payload {
 public:
  OpError(std::string op, std::string net, std::string err)
      : Op(std::move(op)), Net(std::move(net)), Err(std::move(err)) {}
  std::string text() const override;
  std::string Op, Net, Err;
};

}  // namespace jovix::wsnet
