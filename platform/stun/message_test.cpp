/*
 * Exercises STUN messages in both directions: published sample bytes go through Message::Parse and
 * the accessors, while locally built messages go through Encode and then back through Parse. The
 * hex samples also serve as raw material for damaged input, where malformed messages must be
 * refused and mutated ones must not crash the parser. A test that needs a sample decodes its own
 * copy, so edits made in one test cannot reach another.
 */
#include "platform/stun/message.h"

#include <gtest/gtest.h>

#include <random>

namespace jovix::platform::stun {
namespace {

// Two digits make one byte, so "4f" gives 4 << 4 | 15 = 79. The loop needs a full pair, so a lone
// last digit is dropped.
std::vector<uint8_t> Hex(const char* s) {
  std::vector<uint8_t> out;
  // Digits sort below letters in ASCII, and OR with 0x20 folds upper case to lower: 'F' becomes
  // 'f' and yields 15.
  auto nib = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (; s[0] && s[1]; s += 2) {
    while (*s == ' ') ++s;
    out.push_back(uint8_t(nib(s[0]) << 4 | nib(s[1])));
  }
  return out;
}

// The published sample request with short-term credentials (password
// "VOkJxbRl1RmTxUk/WvJxBt") and the IPv4 sample response.
const char* kSampleRequest =
    "000100582112a442b7e7a701bc34d686fa87dfae"
    "802200105354554e207465737420636c69656e74"
    "002400046e0001ff80290008932ff9b151263b36"
    "000600096576746a3a68367659202020"
    "000800149aeaa70cbfd8cb56781ef2b5b2d3f249c1b571a2"
    "80280004e57a3bcf";
const char* kSampleResponse =
    "0101003c2112a442b7e7a701bc34d686fa87dfae"
    "8022000b7465737420766563746f7220"
    "002000080001a147e112a643"
    "000800142b91f599fd9e90c38c7489f92af9ba53f06be7d7"
    "80280004c07d4c96";

// The span only views the string's storage. A temporary, as in Bytes("wrong"), lives until the end
// of the full expression, which is long enough for a direct call argument but not for a stored
// span.
std::span<const uint8_t> Bytes(const std::string& s) {
  return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

TEST(StunMessage, SampleVectorsCheckIntegrityFingerprintAndAddress) {
  const std::string pass = "VOkJxbRl1RmTxUk/WvJxBt";
  auto req = Message::Parse(Hex(kSampleRequest));
  ASSERT_TRUE(req.ok()) << req.error().text();
  EXPECT_EQ(req->cls(), Class::Request);
  EXPECT_EQ(req->method(), Method::Binding);
  EXPECT_EQ(req->GetString(attr::Username).value(), "evtj:h6vY");
  EXPECT_TRUE(req->CheckFingerprint());
  EXPECT_TRUE(req->CheckIntegrity(Bytes(pass)));
  EXPECT_FALSE(req->CheckIntegrity(Bytes("wrong")));

  auto res = Message::Parse(Hex(kSampleResponse));
  ASSERT_TRUE(res.ok()) << res.error().text();
  EXPECT_EQ(res->cls(), Class::Success);
  EXPECT_TRUE(res->CheckFingerprint());
  EXPECT_TRUE(res->CheckIntegrity(Bytes(pass)));
  auto a = res->GetXorAddress(attr::XorMappedAddress);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->String(), "192.0.2.1:32853");
}

TEST(StunMessage, BuiltMessageRoundTripsWithIntegrityAndFingerprint) {
  auto key = LongTermKey("user", "realm", "pass");
  auto m = Message::Request(Method::Allocate);
  // The protocol number, 17 for UDP, belongs in the first byte of the four-byte value, hence the
  // shift by 24; the other three bytes stay zero.
  m.AddUint32(attr::RequestedTransport, 17u << 24);
  m.AddString(attr::Username, "user");  // 4 bytes: no padding
  m.AddString(attr::Realm, "realm");    // 5 bytes: padded
  m.AddXorAddress(attr::XorRelayedAddress, Address{"2001:db8::7", 4242});
  // The order matters: integrity covers the attributes before it, and the fingerprint, added last,
  // covers the integrity attribute too.
  m.AddIntegrity(key);
  m.AddFingerprint();
  auto bytes = m.Encode();
  ASSERT_EQ(bytes.size() % 4, 0u);
  auto p = Message::Parse(bytes);
  ASSERT_TRUE(p.ok()) << p.error().text();
  EXPECT_EQ(p->method(), Method::Allocate);
  EXPECT_EQ(p->id(), m.id());
  EXPECT_TRUE(p->CheckIntegrity(key));
  EXPECT_TRUE(p->CheckFingerprint());
  EXPECT_EQ(p->GetString(attr::Realm).value(), "realm");
  EXPECT_EQ(p->GetXorAddress(attr::XorRelayedAddress).value().String(), "[2001:db8::7]:4242");

  // One flipped bit anywhere before the integrity attribute breaks it.
  auto bad = bytes;
  // The first attribute has a four-byte header, so offset 5 is the second byte of its value. Types
  // and lengths stay intact, so Parse still succeeds and only the two checks can notice the
  // change.
  bad[kHeaderSize + 5] ^= 1;
  auto q = Message::Parse(bad);
  ASSERT_TRUE(q.ok());
  EXPECT_FALSE(q->CheckIntegrity(key));
  EXPECT_FALSE(q->CheckFingerprint());
}

TEST(StunMessage, LongTermKeyIsMd5OfUserRealmPassword) {
  // MD5("user:realm:pass")
  auto k = LongTermKey("user", "realm", "pass");
  EXPECT_EQ(std::vector<uint8_t>(k.begin(), k.end()), Hex("8493fbc53ba582fb4c044c456bdc40eb"));
}

TEST(StunMessage, ErrorCodeParsing) {
  struct Case {
    std::vector<uint8_t> value;
    bool ok;
    int code;
    std::string reason;
  } cases[] = {
      {{0, 0, 4, 1, 'U', 'n'}, true, 401, "Un"},
      {{0, 0, 4, 38}, true, 438, ""},
      {{0, 0, 6, 0}, true, 600, ""},
      {{0, 0, 2, 0}, false, 0, ""},    // class below 3
      {{0, 0, 4, 100}, false, 0, ""},  // number above 99
      {{0, 0, 4}, false, 0, ""},       // short
  };
  for (const auto& c : cases) {
    Message m(Method::Allocate, Class::Error, TransactionID{});
    m.Add(attr::ErrorCode, c.value);
    auto ec = m.GetErrorCode();
    // The assertion ends the test on a mismatch, so the value below is read only when parsing
    // succeeded. A good value is class * 100 + number: 4 and 38 give 438.
    ASSERT_EQ(ec.ok(), c.ok) << c.code;
    if (c.ok) {
      EXPECT_EQ(ec->code, c.code);
      EXPECT_EQ(ec->reason, c.reason);
    }
  }
}

TEST(StunMessage, RejectsMalformedHeadersAndAttributes) {
  // The sample is 80 bytes: a 20-byte header and a length field of 0x3c, or 60. Writing 0x40 there
  // asks for 84 bytes in all and 0x38 for 76, so neither agrees with the data.
  auto good = Hex(kSampleResponse);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> edit;
  } cases[] = {
      {"short", [](auto& b) { b.resize(10); }},
      {"top bits", [](auto& b) { b[0] |= 0x80; }},
      {"cookie", [](auto& b) { b[4] ^= 0xff; }},
      {"length not multiple of 4", [](auto& b) { b[3] = 0x3d; }},
      {"length longer than data", [](auto& b) { b[3] = 0x40; }},
      {"length shorter than data", [](auto& b) { b[3] = 0x38; }},
      {"attribute past end", [](auto& b) { b[kHeaderSize + 3] = 0xff; }},
      {"truncated attribute header",
       [](auto& b) {
         b.insert(b.end(), {0, 1, 0, 0});
         b[3] = uint8_t(b.size() - kHeaderSize);
         b.resize(b.size() - 2);
         b[3] = uint8_t(b.size() - kHeaderSize + 2);
       }},
  };
  for (const auto& c : cases) {
    auto b = good;
    c.edit(b);
    EXPECT_FALSE(Message::Parse(b).ok()) << c.name;
  }
}

TEST(StunMessage, RandomAndMutatedInputsNeverCrash) {
  // The fixed seed makes every run produce the same inputs, so a failure can be reproduced.
  std::mt19937 rng(12345);
  auto base = Hex(kSampleRequest);
  auto key = LongTermKey("u", "r", "p");
  for (int i = 0; i < 5000; ++i) {
    std::vector<uint8_t> b;
    // Even rounds damage a valid message, which reaches deep into the attribute code; odd rounds
    // build random attributes behind a plausible header.
    if (i % 2 == 0) {
      b = base;
      int flips = 1 + int(rng() % 8);
      for (int f = 0; f < flips; ++f) b[rng() % b.size()] = uint8_t(rng());
      // About one mutated input in four also changes size, to anything from empty to seven bytes
      // longer than the sample.
      if (rng() % 4 == 0) b.resize(rng() % (b.size() + 8), uint8_t(rng()));
    } else {
      b.resize(kHeaderSize + rng() % 64);
      for (auto& x : b) x = uint8_t(rng());
      // Make many of them pass the header check so attributes get walked.
      b[0] &= 0x3f;
      b[2] = 0;
      // The length is rounded down to a multiple of four, and the buffer is then cut to match: 63
      // random bytes give a length of 60 and a message of 80 bytes. At most 63 fits in the low
      // byte, so the high one can be zero.
      b[3] = uint8_t((b.size() - kHeaderSize) & ~3u);
      b.resize(kHeaderSize + b[3]);
      b[4] = 0x21, b[5] = 0x12, b[6] = 0xa4, b[7] = 0x42;
    }
    auto m = Message::Parse(b);
    if (!m.ok()) continue;
    (void)m->CheckFingerprint();
    (void)m->CheckIntegrity(key);
    (void)m->GetErrorCode();
    (void)m->GetXorAddress(attr::XorMappedAddress);
    (void)m->GetAddress(attr::MappedAddress);
    // Whatever Parse accepts must encode back to identical bytes, including padding bytes that
    // happen to be random.
    EXPECT_EQ(m->Encode(), b);
  }
}

}  // namespace
}  // namespace jovix::platform::stun
