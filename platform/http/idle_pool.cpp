#include "platform/http/idle_pool.h"

#include <algorithm>
#include <vector>

#include <boost/asio/post.hpp>

namespace jovix::platform::http {

IdlePool::IdlePool(std::shared_ptr<IoLoop> loop)
    : loop_(std::move(loop)), timer_(loop_->context()) {}

IdlePool::~IdlePool() {
  loop_->Call([this] {
    std::lock_guard lk(mu_);
    closed_ = true;
    timer_.cancel();
  });
  // A sweep already queued runs now, while the pool still exists; it finds
  // the pool closed.
  loop_->Call([] {});
  std::map<std::string, std::deque<Idle>> gone;
  {
    std::lock_guard lk(mu_);
    gone.swap(idle_);
    total_ = 0;
  }
}

std::unique_ptr<Connection> IdlePool::Take(const std::string& key) {
  std::vector<std::unique_ptr<Connection>> dead;
  std::unique_ptr<Connection> found;
  {
    std::lock_guard lk(mu_);
    auto it = idle_.find(key);
    if (it == idle_.end()) return nullptr;
    auto& list = it->second;
    while (!list.empty() && !found) {
      auto c = std::move(list.back().conn);
      list.pop_back();
      --total_;
      if (c->PeerStillOpen()) found = std::move(c);
      else dead.push_back(std::move(c));
    }
    if (list.empty()) idle_.erase(it);
  }
  return found;  // dead ones are closed here, outside the lock
}

void IdlePool::Wait(Waiter& w) {
  std::lock_guard lk(mu_);
  waiters_.push_back(&w);
}

std::unique_ptr<Connection> IdlePool::EndWait(Waiter& w) {
  std::lock_guard lk(mu_);
  std::erase(waiters_, &w);
  return std::move(w.handed);
}

void IdlePool::Keep(std::unique_ptr<Connection> c) {
  std::unique_ptr<Connection> dropped;
  context::CancelFunc call_off;  // the dial of the waiter that got c
  bool arm = false;
  {
    std::lock_guard lk(mu_);
    if (closed_ || c->pool_key().empty()) {
      dropped = std::move(c);  // closed outside the lock
      return;
    }
    auto waiter = std::find_if(waiters_.begin(), waiters_.end(),
                               [&](const Waiter* w) { return w->key == c->pool_key(); });
    if (waiter != waiters_.end()) {
      Waiter& w = **waiter;
      waiters_.erase(waiter);
      w.handed = std::move(c);
      call_off = w.cancel;
    }
  }
  call_off();
  if (!c) return;
  {
    std::lock_guard lk(mu_);
    if (closed_ || total_ >= kTotal) {
      dropped = std::move(c);
      return;
    }
    auto& list = idle_[c->pool_key()];
    if (list.size() >= kPerKey) {
      dropped = std::move(list.front().conn);
      list.pop_front();
      --total_;
    }
    list.push_back(Idle{std::move(c), Clock::now()});
    ++total_;
    if (!armed_) arm = armed_ = true;
  }
  if (arm) boost::asio::post(loop_->context(), [this] { Arm(); });
}

void IdlePool::Arm() {
  std::lock_guard lk(mu_);
  if (closed_) return;
  Clock::time_point oldest = Clock::time_point::max();
  for (const auto& [key, list] : idle_)
    if (!list.empty() && list.front().since < oldest) oldest = list.front().since;
  if (oldest == Clock::time_point::max()) {
    armed_ = false;
    return;
  }
  timer_.expires_at(oldest + kIdleTime);
  timer_.async_wait([this](error_code ec) {
    if (!ec) Sweep();
  });
}

void IdlePool::Sweep() {
  std::vector<std::unique_ptr<Connection>> expired;
  {
    std::lock_guard lk(mu_);
    if (closed_) return;
    auto now = Clock::now();
    for (auto it = idle_.begin(); it != idle_.end();) {
      auto& list = it->second;
      while (!list.empty() && now - list.front().since >= kIdleTime) {
        expired.push_back(std::move(list.front().conn));
        list.pop_front();
        --total_;
      }
      it = list.empty() ? idle_.erase(it) : std::next(it);
    }
  }
  expired.clear();
  Arm();
}

}  // namespace jovix::platform::http
