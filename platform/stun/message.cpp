/*
 * Builds, encodes, parses and checks STUN messages. A message being built holds a list of
 * attributes, which Encode lays out after a 20-byte header; a parsed one also keeps its received
 * bytes and the offset of each attribute, so that integrity and fingerprint are checked over
 * exactly what arrived. Add drops those bytes and offsets, after which the message is encoded from
 * its attributes again. AddIntegrity and AddFingerprint cover what was added before them, so they
 * come last and in that order.
 */
#include "platform/stun/message.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstring>

namespace jovix::platform::stun {
namespace {

constexpr uint32_t kFingerprintXor = 0x5354554e;

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, uint16_t(v >> 16));
  Put16(b, uint16_t(v));
}
void Set16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

// The class bits sit between the method bits: method bits 0 to 3 stay, 4 to 6 move up by one and 7
// to 11 by two, leaving bits 4 and 8 for the class. Method 0x003 with class value 3 gives 0x0113;
// Parse undoes the same shifts.
uint16_t EncodeType(uint16_t m, Class c) {
  auto cv = uint16_t(c);
  return uint16_t((m & 0x000F) | ((m & 0x0070) << 1) | ((m & 0x0F80) << 2) | ((cv & 1) << 4) |
                  ((cv & 2) << 7));
}

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8, 0 stays 0.
size_t Padded(size_t n) { return (n + 3) & ~size_t(3); }

std::array<uint8_t, 20> HmacSha1(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  std::array<uint8_t, 20> out{};
  unsigned len = 0;
  HMAC(EVP_sha1(), key.data(), int(key.size()), data.data(), data.size(), out.data(), &len);
  return out;
}

// CRC-32 (ISO 3309), as FINGERPRINT uses it.
uint32_t Crc32(std::span<const uint8_t> data) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace

std::string Address::String() const {
  if (ip.find(':') != std::string::npos) return "[" + ip + "]:" + std::to_string(port);
  return ip + ":" + std::to_string(port);
}

Message Message::Request(Method method) {
  TransactionID id{};
  if (RAND_bytes(id.data(), int(id.size())) != 1) {
    // The transaction ID only has to be unpredictable enough to match
    // answers; fall back to the clock if the generator is unavailable.
    auto t = std::chrono::steady_clock::now().time_since_epoch().count();
    std::memcpy(id.data(), &t, sizeof t);
  }
  Message m(method, Class::Request, id);
  return m;
}

// Needs just the header, so StreamFramer can learn the size of a message before its body has
// arrived. A length field of 12 gives 32.
Result<size_t> Message::FrameSize(std::span<const uint8_t> h) {
  if (h.size() < kHeaderSize) return errors::New("short STUN header");
  if ((h[0] & 0xC0) != 0) return errors::New("not a STUN message");
  if (Get32(h.data() + 4) != kMagicCookie)
    return errors::New("not a STUN message: bad magic cookie");
  size_t len = Get16(h.data() + 2);
  if (len % 4 != 0) return errors::New("malformed STUN message: length not a multiple of 4");
  return kHeaderSize + len;
}

Result<Message> Message::Parse(std::span<const uint8_t> data) {
  auto size = FrameSize(data);
  if (!size.ok()) return size.error();
  if (*size != data.size())
    return errors::New("malformed STUN message: length does not match its header");
  Message m;
  uint16_t type = Get16(data.data());
  m.raw_method_ = uint16_t((type & 0x000F) | ((type & 0x00E0) >> 1) | ((type & 0x3E00) >> 2));
  m.method_ = Method(m.raw_method_);
  m.class_ = Class(((type >> 4) & 1) | ((type >> 7) & 2));
  std::memcpy(m.id_.data(), data.data() + 8, 12);
  size_t pos = kHeaderSize;
  while (pos < data.size()) {
    if (data.size() - pos < 4)
      return errors::New("malformed STUN message: truncated attribute header");
    uint16_t at = Get16(data.data() + pos);
    size_t alen = Get16(data.data() + pos + 2);
    // At least 4 bytes remain here, so the subtraction cannot wrap. The padding must be present as
    // well: a value of 5 bytes takes 8, and pos moves on by 12.
    if (Padded(alen) > data.size() - pos - 4)
      return errors::New("malformed STUN message: attribute longer than the message");
    Attribute a;
    a.type = at;
    a.value.assign(data.begin() + long(pos + 4), data.begin() + long(pos + 4 + alen));
    m.offsets_.push_back(pos);
    m.attrs_.push_back(std::move(a));
    pos += 4 + Padded(alen);
  }
  // Kept because re-encoding writes zero padding, while the sender's padding may hold other bytes
  // that its MAC and CRC cover.
  m.raw_.assign(data.begin(), data.end());
  return m;
}

void Message::Add(uint16_t type, std::span<const uint8_t> value) {
  raw_.clear();
  offsets_.clear();
  attrs_.push_back(Attribute{type, std::vector<uint8_t>(value.begin(), value.end())});
}

void Message::AddString(uint16_t type, std::string_view value) {
  Add(type, std::span(reinterpret_cast<const uint8_t*>(value.data()), value.size()));
}

void Message::AddUint32(uint16_t type, uint32_t value) {
  std::vector<uint8_t> b;
  Put32(b, value);
  Add(type, b);
}

void Message::AddXorAddress(uint16_t type, const Address& addr) {
  std::vector<uint8_t> b;
  in6_addr a6{};
  in_addr a4{};
  bool v6 = inet_pton(AF_INET6, addr.ip.c_str(), &a6) == 1;
  if (!v6 && inet_pton(AF_INET, addr.ip.c_str(), &a4) != 1) return;
  b.push_back(0);
  b.push_back(v6 ? 0x02 : 0x01);
  Put16(b, uint16_t(addr.port ^ (kMagicCookie >> 16)));
  uint8_t key[16];
  for (int i = 0; i < 4; ++i) key[i] = uint8_t(kMagicCookie >> (24 - 8 * i));
  std::memcpy(key + 4, id_.data(), 12);
  const auto* src =
      v6 ? reinterpret_cast<const uint8_t*>(&a6) : reinterpret_cast<const uint8_t*>(&a4);
  for (int i = 0; i < (v6 ? 16 : 4); ++i) b.push_back(src[i] ^ key[i]);
  Add(type, b);
}

// Encodes the first upto attributes. The header length counts padding and extra, the bytes of an
// attribute still to be appended, while each attribute's own length field leaves its padding out.
std::vector<uint8_t> Message::EncodeUpto(size_t upto, size_t extra) const {
  std::vector<uint8_t> b;
  Put16(b, EncodeType(raw_method_, class_));
  Put16(b, 0);
  Put32(b, kMagicCookie);
  b.insert(b.end(), id_.begin(), id_.end());
  for (size_t i = 0; i < upto && i < attrs_.size(); ++i) {
    const auto& a = attrs_[i];
    Put16(b, a.type);
    Put16(b, uint16_t(a.value.size()));
    b.insert(b.end(), a.value.begin(), a.value.end());
    b.resize(b.size() + Padded(a.value.size()) - a.value.size(), 0);
  }
  Set16(b, 2, uint16_t(b.size() - kHeaderSize + extra));
  return b;
}

std::vector<uint8_t> Message::Encode() const {
  if (!raw_.empty()) return raw_;
  return EncodeUpto(attrs_.size(), 0);
}

void Message::AddIntegrity(std::span<const uint8_t> key) {
  // 24 is the size of this attribute itself, 4 bytes of header and 20 of HMAC-SHA1: the length
  // must count it before the MAC is computed.
  auto b = EncodeUpto(attrs_.size(), 24);
  auto mac = HmacSha1(key, b);
  Add(attr::MessageIntegrity, mac);
}

void Message::AddFingerprint() {
  // Here the attribute takes 8 bytes, 4 of header and 4 of CRC. A request with nothing else has
  // length 8 and is 28 bytes long.
  auto b = EncodeUpto(attrs_.size(), 8);
  AddUint32(attr::Fingerprint, Crc32(b) ^ kFingerprintXor);
}

// The bytes before attribute i, with the header length set as if the message
// ended `extra` bytes after them.
static std::vector<uint8_t> Prefix(const std::vector<uint8_t>& raw, size_t offset, size_t extra) {
  std::vector<uint8_t> b(raw.begin(), raw.begin() + long(offset));
  // For MESSAGE-INTEGRITY at offset 60 the length becomes 60 - 20 + 24 = 64, so a FINGERPRINT
  // behind it does not disturb the MAC.
  Set16(b, 2, uint16_t(offset - kHeaderSize + extra));
  return b;
}

// A message without MESSAGE-INTEGRITY fails; of several, the first decides.
bool Message::CheckIntegrity(std::span<const uint8_t> key) const {
  auto raw = raw_.empty() ? Encode() : raw_;
  // Offsets of a built message follow from its encoding.
  std::vector<size_t> offs = offsets_;
  if (offs.empty()) {
    size_t pos = kHeaderSize;
    for (const auto& a : attrs_) {
      offs.push_back(pos);
      pos += 4 + Padded(a.value.size());
    }
  }
  for (size_t i = 0; i < attrs_.size(); ++i) {
    if (attrs_[i].type != attr::MessageIntegrity) continue;
    if (attrs_[i].value.size() != 20) return false;
    auto mac = HmacSha1(key, Prefix(raw, offs[i], 24));
    return CRYPTO_memcmp(mac.data(), attrs_[i].value.data(), 20) == 0;
  }
  return false;
}

// Unlike the integrity check this accepts a message without the attribute, as FINGERPRINT is
// optional.
bool Message::CheckFingerprint() const {
  auto raw = raw_.empty() ? Encode() : raw_;
  size_t pos = kHeaderSize;
  for (size_t i = 0; i < attrs_.size(); ++i) {
    size_t off = offsets_.empty() ? pos : offsets_[i];
    pos += 4 + Padded(attrs_[i].value.size());
    if (attrs_[i].type != attr::Fingerprint) continue;
    if (attrs_[i].value.size() != 4) return false;
    return (Crc32(Prefix(raw, off, 8)) ^ kFingerprintXor) == Get32(attrs_[i].value.data());
  }
  return true;
}

// The first match wins. The pointer goes into attrs_, so a later Add may invalidate it.
const Attribute* Message::Find(uint16_t type) const {
  for (const auto& a : attrs_)
    if (a.type == type) return &a;
  return nullptr;
}

std::optional<std::string> Message::GetString(uint16_t type) const {
  auto* a = Find(type);
  if (!a) return std::nullopt;
  return std::string(a->value.begin(), a->value.end());
}

std::optional<uint32_t> Message::GetUint32(uint16_t type) const {
  auto* a = Find(type);
  if (!a || a->value.size() != 4) return std::nullopt;
  return Get32(a->value.data());
}

// A null key decodes a plain address; otherwise key must hold 16 bytes. The value has to be
// exactly 8 bytes for IPv4 or 20 for IPv6, and an unknown family gives n = 0 and fails.
static Result<Address> DecodeAddress(const Attribute* a, const uint8_t* key) {
  if (!a) return errors::New("missing address attribute");
  const auto& v = a->value;
  if (v.size() < 4) return errors::New("malformed address attribute");
  int family = v[1];
  size_t n = family == 0x01 ? 4 : family == 0x02 ? 16 : 0;
  if (n == 0 || v.size() != 4 + n) return errors::New("malformed address attribute");
  uint8_t ip[16];
  for (size_t i = 0; i < n; ++i) ip[i] = uint8_t(v[4 + i] ^ (key ? key[i] : 0));
  uint16_t port = uint16_t(Get16(v.data() + 2) ^ (key ? Get16(key) : 0));
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(n == 4 ? AF_INET : AF_INET6, ip, text, sizeof text);
  return Address{text, port};
}

Result<Address> Message::GetXorAddress(uint16_t type) const {
  uint8_t key[16];
  for (int i = 0; i < 4; ++i) key[i] = uint8_t(kMagicCookie >> (24 - 8 * i));
  std::memcpy(key + 4, id_.data(), 12);
  return DecodeAddress(Find(type), key);
}

Result<Address> Message::GetAddress(uint16_t type) const {
  return DecodeAddress(Find(type), nullptr);
}

Result<ErrorCodeValue> Message::GetErrorCode() const {
  auto* a = Find(attr::ErrorCode);
  if (!a) return errors::New("missing ERROR-CODE attribute");
  if (a->value.size() < 4) return errors::New("malformed ERROR-CODE attribute");
  // The low three bits of the third byte hold the hundreds: 4 and 1 make 401. Accepted codes lie
  // between 300 and 699, and the reason after the four bytes may be empty.
  int cls = a->value[2] & 0x07;
  int num = a->value[3];
  if (cls < 3 || cls > 6 || num > 99) return errors::New("malformed ERROR-CODE attribute");
  return ErrorCodeValue{cls * 100 + num, std::string(a->value.begin() + 4, a->value.end())};
}

// The MD5 digest of username:realm:password, so a new realm needs a new key.
std::array<uint8_t, 16> LongTermKey(std::string_view username, std::string_view realm,
                                    std::string_view password) {
  std::string s;
  s.append(username).append(":").append(realm).append(":").append(password);
  std::array<uint8_t, 16> out{};
  unsigned len = 0;
  EVP_Digest(s.data(), s.size(), out.data(), &len, EVP_md5(), nullptr);
  return out;
}

}  // namespace jovix::platform::stun
