// STUN messages (binding and TURN allocation): the 20-byte header, attributes
// with their padding, MESSAGE-INTEGRITY, FINGERPRINT and the address and
// error attributes. Parse() checks every length against the input.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"

namespace jovix::platform::stun {

inline constexpr uint32_t kMagicCookie = 0x2112A442;
inline constexpr size_t kHeaderSize = 20;

enum class Method : uint16_t { Binding = 0x001, Allocate = 0x003, Refresh = 0x004 };
enum class Class : uint8_t { Request = 0, Indication = 1, Success = 2, Error = 3 };

namespace attr {
inline constexpr uint16_t MappedAddress = 0x0001;
inline constexpr uint16_t Username = 0x0006;
inline constexpr uint16_t MessageIntegrity = 0x0008;
inline constexpr uint16_t ErrorCode = 0x0009;
inline constexpr uint16_t UnknownAttributes = 0x000A;
inline constexpr uint16_t Lifetime = 0x000D;
inline constexpr uint16_t XorRelayedAddress = 0x0016;
inline constexpr uint16_t RequestedTransport = 0x0019;
inline constexpr uint16_t XorMappedAddress = 0x0020;
inline constexpr uint16_t Realm = 0x0014;
inline constexpr uint16_t Nonce = 0x0015;
inline constexpr uint16_t Software = 0x8022;
inline constexpr uint16_t Fingerprint = 0x8028;
}  // namespace attr

using TransactionID = std::array<uint8_t, 12>;

// An IPv4 or IPv6 transport address as a STUN attribute carries it.
struct Address {
  std::string ip;  // text form, e.g. "192.0.2.1" or "2001:db8::1"
  uint16_t port = 0;
  std::string String() const;  // "ip:port", "[ip]:port" for IPv6
  bool operator==(const Address&) const = default;
};

struct Attribute {
  uint16_t type = 0;
  std::vector<uint8_t> value;
};

struct ErrorCodeValue {
  int code = 0;
  std::string reason;
};

class Message {
 public:
  Message() = default;
  Message(Method method, Class cls, const TransactionID& id)
      : method_(method), raw_method_(uint16_t(method)), class_(cls), id_(id) {}

  // A request with a fresh random transaction ID.
  static Message Request(Method method);

  // Parses one whole message; the input must hold exactly the header's length.
  static Result<Message> Parse(std::span<const uint8_t> data);
  // The total size (header included) of the message starting at data, read
  // from its header; an error when the header is not a STUN header.
  static Result<size_t> FrameSize(std::span<const uint8_t> header);

  Method method() const { return method_; }
  Class cls() const { return class_; }
  const TransactionID& id() const { return id_; }
  uint16_t rawMethod() const { return raw_method_; }
  const std::vector<Attribute>& attributes() const { return attrs_; }

  void Add(uint16_t type, std::span<const uint8_t> value);
  void AddString(uint16_t type, std::string_view value);
  void AddUint32(uint16_t type, uint32_t value);
  void AddXorAddress(uint16_t type, const Address& addr);
  // Appends MESSAGE-INTEGRITY over everything before it (HMAC-SHA1 with key).
  void AddIntegrity(std::span<const uint8_t> key);
  // Appends FINGERPRINT; must come last.
  void AddFingerprint();

  const Attribute* Find(uint16_t type) const;
  std::optional<std::string> GetString(uint16_t type) const;
  std::optional<uint32_t> GetUint32(uint16_t type) const;
  Result<Address> GetXorAddress(uint16_t type) const;
  Result<Address> GetAddress(uint16_t type) const;  // plain MAPPED-ADDRESS
  Result<ErrorCodeValue> GetErrorCode() const;

  // True when a MESSAGE-INTEGRITY attribute is present and matches key.
  bool CheckIntegrity(std::span<const uint8_t> key) const;
  // True when no FINGERPRINT is present or it matches.
  bool CheckFingerprint() const;

  std::vector<uint8_t> Encode() const;

 private:
  // Encodes the header and the attributes before index `upto`, with the
  // header length counting `extra` more bytes.
  std::vector<uint8_t> EncodeUpto(size_t upto, size_t extra) const;

  Method method_ = Method::Binding;
  uint16_t raw_method_ = 0x001;
  Class class_ = Class::Request;
  TransactionID id_{};
  std::vector<Attribute> attrs_;
  // For a parsed message: its bytes and where each attribute starts, so that
  // integrity and fingerprint are checked over what was received.
  std::vector<uint8_t> raw_;
  std::vector<size_t> offsets_;
};

// The long-term credential key: MD5(username ":" realm ":" password).
std::array<uint8_t, 16> LongTermKey(std::string_view username, std::string_view realm,
                                    std::string_view password);

}  // namespace jovix::platform::stun
