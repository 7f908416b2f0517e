#include "platform/http/transport.h"

#include <openssl/crypto.h>

namespace jovix::platform::http {

Transport::Transport(Key)
    : loop_(std::make_shared<IoLoop>()), idle_(std::make_unique<IdlePool>(loop_)) {}

std::shared_ptr<Transport> Transport::Shared() {
  // Destroyed at exit like any static; connections still held elsewhere
  // keep the I/O thread until they go. OpenSSL's exit handler is put in
  // place first (any option not yet set does it; this one costs little),
  // so that it runs after this teardown: the I/O thread's OpenSSL state is
  // freed as that thread ends, which needs OpenSSL not yet cleaned up.
  static const std::shared_ptr<Transport> shared = [] {
    OPENSSL_init_crypto(OPENSSL_INIT_ATFORK, nullptr);
    return std::make_shared<Transport>(Key{});
  }();
  return shared;
}

Result<std::shared_ptr<Transport>> Transport::Make(const std::string& extra_ca_pem) {
  auto t = std::make_shared<Transport>(Key{});
  t->extra_ca_pem_ = extra_ca_pem;
  if (!extra_ca_pem.empty()) {
    std::lock_guard lk(t->tls_mu_);
    if (auto err = t->MakeTls(); !err.ok()) return err;
  }
  return t;
}

Error Transport::MakeTls() {
  try {
    auto ctx = std::make_unique<ssl::context>(ssl::context::tls_client);
    ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                     ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    ctx->set_verify_mode(ssl::verify_peer);
    if (!extra_ca_pem_.empty()) ctx->add_certificate_authority(asio::buffer(extra_ca_pem_));
    tls_ = std::move(ctx);
    return {};
  } catch (const std::exception& e) {
    return errors::New(std::string("tls configuration: ") + e.what());
  }
}

Result<ssl::context*> Transport::Tls() {
  std::lock_guard lk(tls_mu_);
  if (!tls_) {
    if (auto err = MakeTls(); !err.ok()) return err;
  }
  if (!system_store_) {
    error_code ec;
    tls_->set_default_verify_paths(ec);
    if (ec) return errors::New("tls configuration: " + ec.message());
    system_store_ = true;
  }
  return tls_.get();
}

Result<std::unique_ptr<Connection>> Transport::Connect(const Context& ctx, const url::URL& target,
                                                       const std::optional<url::URL>& proxy,
                                                       bool reuse) {
  std::string key = Connection::PoolKey(target, proxy);
  if (reuse) {
    if (auto c = idle_->Take(key)) {
      c->MarkReused();
      return c;
    }
  }
  if (!reuse) {
    auto c = Connection::Dial(ctx, target, proxy, *this);
    if (!c.ok()) return c.error();
    (*c)->SetHome(weak_from_this(), std::move(key));
    return c;
  }
  // While this dials, a request to the same key may finish: its connection
  // is then taken at once and the dial called off.
  auto [dial_ctx, cancel] = context::WithCancel(ctx);
  context::ScopedCancel release(cancel);
  IdlePool::Waiter waiter{key, cancel, nullptr};
  idle_->Wait(waiter);
  auto c = Connection::Dial(dial_ctx, target, proxy, *this);
  auto handed = idle_->EndWait(waiter);
  if (c.ok()) (*c)->SetHome(weak_from_this(), std::move(key));
  if (!handed) return c;
  if (c.ok()) Keep(std::move(*c));  // finished anyway: kept for the next request
  handed->MarkReused();
  return handed;
}

}  // namespace jovix::platform::http
