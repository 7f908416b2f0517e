// A bounded channel between threads; capacity 0 is a rendezvous: a send
// returns only once a receiver has taken the value. Close() wakes everyone;
// receivers drain what is queued, then see the end.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::platform::sync {

extern const Error ErrClosed;  // "channel closed"

template <class T>
class Channel {
 public:
  explicit Channel(size_t capacity = 0) : cap_(capacity) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Fails with ErrClosed on a closed channel or with the context's error.
  // On a rendezvous channel it returns once a receiver has taken the value;
  // a value not taken when the send fails is withdrawn, never delivered later.
  Error Send(const Context& ctx, T value) {
    auto reg = ctx.OnDone([this] { Wake(); });
    std::unique_lock lk(m_);
    if (cap_ > 0) cv_.wait(lk, [&] { return closed_ || ctx.Done() || q_.size() < cap_; });
    if (closed_) return ErrClosed;
    if (ctx.Done()) return ctx.Err();
    uint64_t ticket = ++next_ticket_;
    q_.push_back(Item{ticket, std::move(value)});
    cv_.notify_all();
    if (cap_ > 0) return {};
    auto queued = [&] {
      for (auto& it : q_)
        if (it.ticket == ticket) return true;
      return false;
    };
    cv_.wait(lk, [&] { return !queued() || closed_ || ctx.Done(); });
    if (!queued()) return {};
    for (auto it = q_.begin(); it != q_.end(); ++it) {
      if (it->ticket == ticket) {
        q_.erase(it);
        break;
      }
    }
    return closed_ ? ErrClosed : ctx.Err();
  }

  // The next value; nullopt once the channel is closed and drained, or when
  // the context ends first.
  std::optional<T> Recv(const Context& ctx = Context()) {
    auto reg = ctx.OnDone([this] { Wake(); });
    std::unique_lock lk(m_);
    cv_.wait(lk, [&] { return !q_.empty() || closed_ || ctx.Done(); });
    if (q_.empty() || (ctx.Done() && !closed_)) return std::nullopt;
    T v = std::move(q_.front().value);
    q_.pop_front();
    cv_.notify_all();
    return v;
  }

  void Close() {
    {
      std::lock_guard lk(m_);
      closed_ = true;
    }
    cv_.notify_all();
  }

  bool Closed() const {
    std::lock_guard lk(m_);
    return closed_;
  }

 private:
  void Wake() {
    std::lock_guard lk(m_);
    cv_.notify_all();
  }

  mutable std::mutex m_;
  std::condition_variable cv_;
  struct Item {
    uint64_t ticket;
    T value;
  };
  std::deque<Item> q_;
  size_t cap_;
  uint64_t next_ticket_ = 0;
  bool closed_ = false;
};

}  // namespace jovix::platform::sync
