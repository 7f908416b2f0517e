// Transport: what the HTTP requests and WebSocket dials of a process share:
// one Asio I/O thread, the TLS settings (the system certificate store is
// read at the first TLS handshake, never for plain http) and the idle
// connections kept for reuse. Shared() is the process's own, made at first
// use and shut down at exit: idle connections closed, I/O thread joined.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/http/connection.h"
#include "platform/http/idle_pool.h"
#include "platform/url/url.h"

namespace jovix::platform::http {

class Transport : public std::enable_shared_from_this<Transport> {
 public:
  static std::shared_ptr<Transport> Shared();
  // A transport of its own that also trusts the PEM certificates in
  // extra_ca_pem (checked here).
  static Result<std::shared_ptr<Transport>> Make(const std::string& extra_ca_pem);

  struct Key {};  // only Shared() and Make() construct
  explicit Transport(Key);
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  const std::shared_ptr<IoLoop>& loop() const { return loop_; }
  // The TLS settings for a handshake, with the system store in them.
  Result<ssl::context*> Tls();

  // A connection to target through proxy (none when null): an idle one kept
  // for the same scheme, host, port and proxy when reuse allows, else a new one.
  Result<std::unique_ptr<Connection>> Connect(const Context& ctx, const url::URL& target,
                                              const std::optional<url::URL>& proxy, bool reuse);
  // Keeps c for a later request to its key.
  void Keep(std::unique_ptr<Connection> c) { idle_->Keep(std::move(c)); }

 private:
  Error MakeTls();

  std::shared_ptr<IoLoop> loop_;
  std::mutex tls_mu_;
  std::unique_ptr<ssl::context> tls_;
  bool system_store_ = false;
  std::string extra_ca_pem_;
  // Declared last: closed before the loop goes.
  std::unique_ptr<IdlePool> idle_;
};

}  // namespace jovix::platform::http
