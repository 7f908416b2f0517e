/*
 * Exchanges requests and answers with a STUN or TURN server over a Transport that the caller owns.
 * Binding calls Transact directly, while Allocate and Release go through Authenticated, which
 * signs each request, sends it through Transact and reacts to the 401 and 438 challenges. Realm,
 * nonce and key stay in the client between calls, so what Allocate learned signs the first try of
 * Release. Release sends a request only after an Allocate that succeeded.
 */
#include "platform/stun/client.h"

#include <algorithm>
#include <functional>

namespace jovix::platform::stun {
namespace {

constexpr uint32_t kTransportUDP = 17u << 24;

const char* MethodName(Method m) {
  switch (m) {
    case Method::Binding: return "binding request";
    case Method::Allocate: return "allocate request";
    case Method::Refresh: return "refresh request";
  }
  return "request";
}

// Cuts to tenths instead of rounding: 390 ms gives "0.3s", 7800 ms "7.8s" and 2000 ms "2s".
std::string Ms(std::chrono::milliseconds d) {
  auto ms = d.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + "s";
  return std::to_string(ms / 1000) + "." + std::to_string((ms % 1000) / 100) + "s";
}

}  // namespace

std::string ErrorAnswerText(const Message& m) {
  auto ec = m.GetErrorCode();
  if (!ec.ok()) return "error answer without a valid ERROR-CODE";
  std::string t = "error " + std::to_string(ec->code);
  if (!ec->reason.empty()) t += ": " + ec->reason;
  return t;
}

// rto_ and realm_ read cfg_ after config was moved into it, which relies on cfg_ being declared
// before them in the class.
Client::Client(Transport& transport, ClientConfig config)
    : t_(transport),
      cfg_(std::move(config)),
      rto_(cfg_.RTO.count() > 0 ? cfg_.RTO : kDefaultRTO),
      realm_(cfg_.Realm) {}

// With the default of 200 ms the waits are 200, 400, 800 and then four times 1600 ms, 7800 ms in
// total. Transact doubles and caps its waits the same way, so the two must change together.
std::chrono::milliseconds Client::RequestTimeout() const {
  std::chrono::milliseconds total{0}, wait = rto_;
  for (int i = 0; i < kMaxAttempts; ++i) {
    total += wait;
    wait = std::min(wait * 2, rto_ * 8);
  }
  return total;
}

Result<Message> Client::Transact(const Context& ctx, const Message& request) {
  // Encoded once, so every attempt carries the same transaction ID and a late answer to an earlier
  // send still counts.
  auto bytes = request.Encode();
  const bool reliable = t_.Reliable();
  const int attempts = reliable ? 1 : kMaxAttempts;
  auto wait = reliable ? RequestTimeout() : rto_;
  std::string what = std::string(MethodName(request.method())) + " to " + t_.Remote();
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (auto e = t_.Send(ctx, bytes); !e.ok()) return e;
    // Fixed before the inner loop, so dropped datagrams do not prolong this attempt.
    auto until = Clock::now() + wait;
    for (;;) {
      auto got = t_.Receive(ctx, until);
      if (!got.ok()) {
        // Running out of time leads to the next attempt; any other receive error ends the request
        // at once.
        if (got.error().same(ErrReceiveTimeout)) break;
        return got.error();
      }
      auto m = Message::Parse(*got);
      if (!m.ok()) {
        // A stray datagram is dropped; a broken stream cannot be read on.
        if (!reliable) continue;
        return errors::Wrap(m.error(), what);
      }
      if (m->id() != request.id() || m->cls() == Class::Request || m->cls() == Class::Indication)
        continue;
      if (m->rawMethod() != request.rawMethod()) continue;
      if (!m->CheckFingerprint()) {
        if (!reliable) continue;
        return errors::New(what + ": answer with a wrong FINGERPRINT");
      }
      return std::move(*m);
    }
    wait = std::min(wait * 2, rto_ * 8);
  }
  if (reliable)
    return errors::New(what + ": no answer within " + Ms(RequestTimeout()) +
                       ", retransmissions failed");
  return errors::New(what + ": no answer after " + std::to_string(kMaxAttempts) +
                     " attempts, retransmissions failed");
}

Result<Address> Client::Binding(const Context& ctx) {
  auto req = Message::Request(Method::Binding);
  req.AddFingerprint();
  auto res = Transact(ctx, req);
  if (!res.ok()) return res.error();
  if (res->cls() == Class::Error) return errors::New(ErrorAnswerText(*res));
  auto a = res->GetXorAddress(attr::XorMappedAddress);
  if (a.ok()) return a;
  // Servers of the older standard answer with MAPPED-ADDRESS only.
  auto plain = res->GetAddress(attr::MappedAddress);
  if (plain.ok()) return plain;
  return errors::New("binding answer without a mapped address");
}

// MESSAGE-INTEGRITY covers the attributes added before it and FINGERPRINT covers that one too, so
// the order is fixed and the caller must have filled in the request already.
void Client::Sign(Message& m) const {
  if (key_) {
    m.AddString(attr::Username, cfg_.Username);
    m.AddString(attr::Realm, realm_);
    m.AddString(attr::Nonce, nonce_);
    m.AddIntegrity(*key_);
  }
  m.AddFingerprint();
}

Result<Message> Client::Authenticated(const Context& ctx, Method method,
                                      const std::function<void(Message&)>& fill) {
  // The first try goes without credentials unless a nonce is known; a 401
  // brings realm and nonce, a 438 a fresh nonce. Each is answered once.
  bool challenged = false, renewed = false;
  for (;;) {
    // Built anew on each pass: the credentials may have changed, and a new message gets its own
    // transaction ID.
    auto req = Message::Request(method);
    fill(req);
    Sign(req);
    auto res = Transact(ctx, req);
    if (!res.ok()) return res.error();
    if (res->cls() == Class::Success) {
      // Once a key is known, a success answer without MESSAGE-INTEGRITY fails here as well.
      if (key_ && !res->CheckIntegrity(*key_))
        return errors::New("answer from " + t_.Remote() + " failed its MESSAGE-INTEGRITY check");
      return res;
    }
    auto ec = res->GetErrorCode();
    int code = ec.ok() ? ec->code : 0;
    auto nonce = res->GetString(attr::Nonce);
    auto realm = res->GetString(attr::Realm);
    // A 401 while key_ is set means the credentials were refused, so it falls through to the error
    // below.
    if (code == 401 && !challenged && !key_ && nonce && realm && !cfg_.Username.empty()) {
      challenged = true;
      realm_ = *realm;
      nonce_ = *nonce;
      key_ = LongTermKey(cfg_.Username, realm_, cfg_.Password);
      continue;
    }
    if (code == 438 && !renewed && nonce) {
      renewed = true;
      nonce_ = *nonce;
      // The key is derived from the realm, so a changed realm calls for a new key; a new nonce
      // alone does not.
      if (realm && *realm != realm_ && !cfg_.Username.empty()) {
        realm_ = *realm;
        key_ = LongTermKey(cfg_.Username, realm_, cfg_.Password);
      }
      continue;
    }
    return errors::New(ErrorAnswerText(*res));
  }
}

Result<Allocation> Client::Allocate(const Context& ctx) {
  auto res = Authenticated(ctx, Method::Allocate, [](Message& m) {
    m.AddUint32(attr::RequestedTransport, kTransportUDP);
  });
  if (!res.ok()) return errors::Wrap(res.error(), "allocate");
  Allocation a;
  auto relayed = res->GetXorAddress(attr::XorRelayedAddress);
  if (!relayed.ok()) return errors::Wrap(relayed.error(), "allocate: relayed address");
  a.Relayed = *relayed;
  if (auto mapped = res->GetXorAddress(attr::XorMappedAddress); mapped.ok()) a.Mapped = *mapped;
  if (auto lt = res->GetUint32(attr::Lifetime)) a.Lifetime = std::chrono::seconds(*lt);
  allocated_ = true;
  return a;
}

Error Client::Release(const Context& ctx) {
  if (!allocated_) return {};
  // Cleared before sending, so a second call sends nothing even if this Refresh fails.
  allocated_ = false;
  auto res =
      Authenticated(ctx, Method::Refresh, [](Message& m) { m.AddUint32(attr::Lifetime, 0); });
  if (!res.ok()) return errors::Wrap(res.error(), "release allocation");
  return {};
}

}  // namespace jovix::platform::stun
