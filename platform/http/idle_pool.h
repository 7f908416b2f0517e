// IdlePool: connections whose last answer was read to the end, kept for the
// next request with the same key (scheme, host, port and proxy). A few are
// kept per key; each is closed after a spell unused, and all of them when
// the pool goes. A request dialling for a key while none is idle waits here
// too: a connection kept meanwhile is handed to it and its dial called off,
// which spares a TLS handshake when requests run side by side.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/steady_timer.hpp>

#include "platform/context/context.h"
#include "platform/http/connection.h"

namespace jovix::platform::http {

class IdlePool {
 public:
  static constexpr auto kIdleTime = std::chrono::seconds(90);
  static constexpr size_t kPerKey = 2;
  static constexpr size_t kTotal = 100;

  explicit IdlePool(std::shared_ptr<IoLoop> loop);
  IdlePool(const IdlePool&) = delete;
  IdlePool& operator=(const IdlePool&) = delete;
  ~IdlePool();

  // The most recently kept connection for key that the peer has not
  // closed meanwhile, or null.
  std::unique_ptr<Connection> Take(const std::string& key);
  // Keeps c under c->pool_key(), or closes it when the key or the pool is full.
  void Keep(std::unique_ptr<Connection> c);

  // A request dialling for key: the first connection kept for key while it
  // waits goes to handed, and cancel (which ends the dial) is called.
  struct Waiter {
    std::string key;
    context::CancelFunc cancel;
    std::unique_ptr<Connection> handed;
  };
  void Wait(Waiter& w);
  // Ends the wait; the connection handed meanwhile, or null.
  std::unique_ptr<Connection> EndWait(Waiter& w);

 private:
  using Clock = std::chrono::steady_clock;
  struct Idle {
    std::unique_ptr<Connection> conn;
    Clock::time_point since;
  };
  // Both on the I/O thread.
  void Arm();
  void Sweep();

  std::shared_ptr<IoLoop> loop_;
  boost::asio::steady_timer timer_;
  std::mutex mu_;
  std::map<std::string, std::deque<Idle>> idle_;  // oldest first
  std::deque<Waiter*> waiters_;                   // first come first served
  size_t total_ = 0;
  bool armed_ = false;
  bool closed_ = false;
};

}  // namespace jovix::platform::http
