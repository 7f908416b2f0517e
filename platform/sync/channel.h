// A bounded channel between threads; capacity 0 is a rendezvous: a send
// returns only once a receiver has taken the value. Close() wakes everyone;
// receivers drain what is queued, then see the end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::platform::sync {

extern const Error ErrClosed;    // "channel closed"
extern const Error ErrFull;      // "channel full"
extern const Error ErrTimedOut;  // "receive timed out"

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
    q_.push_back(Item{ticket, std::move(value), false});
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
    ++receivers_;
    cv_.wait(lk, [&] { return !q_.empty() || closed_ || ctx.Done(); });
    --receivers_;
    auto it = Ready(ctx);
    if (it == q_.end()) return std::nullopt;
    return Take(it);
  }

  // Sends without waiting. Fails with ErrClosed on a closed channel and with
  // ErrFull when the value cannot be taken now: the buffer is full, or on a
  // rendezvous channel no receiver is waiting for one.
  Error TrySend(T value) {
    {
      std::lock_guard lk(m_);
      if (closed_) return ErrClosed;
      if (cap_ > 0 ? q_.size() >= cap_ : receivers_ <= q_.size()) return ErrFull;
      q_.push_back(Item{++next_ticket_, std::move(value), true});
    }
    cv_.notify_all();
    return {};
  }

  // The next value into out, waiting until deadline at most. Fails with
  // ErrTimedOut when the deadline passes first, with ErrClosed once the
  // channel is closed and drained, or with the context's error.
  Error RecvUntil(const Context& ctx, std::chrono::steady_clock::time_point deadline, T& out) {
    auto reg = ctx.OnDone([this] { Wake(); });
    std::unique_lock lk(m_);
    ++receivers_;
    cv_.wait_until(lk, deadline, [&] { return !q_.empty() || closed_ || ctx.Done(); });
    --receivers_;
    auto it = Ready(ctx);
    if (it != q_.end()) {
      out = Take(it);
      return {};
    }
    if (closed_) return ErrClosed;
    if (ctx.Done()) return ctx.Err();
    return ErrTimedOut;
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
  struct Item {
    uint64_t ticket;
    T value;
    bool tried;  // by TrySend: no sender waits for it
  };

  void Wake() {
    std::lock_guard lk(m_);
    cv_.notify_all();
  }

  // The item a receiver takes, or end. One whose context has ended takes
  // nothing, except on a rendezvous channel a value sent by TrySend: that
  // value was handed over because a receiver waited, and must not stay
  // queued for a later one.
  typename std::deque<Item>::iterator Ready(const Context& ctx) {
    if (q_.empty() || closed_ || !ctx.Done()) return q_.begin();
    if (cap_ == 0) {
      for (auto it = q_.begin(); it != q_.end(); ++it)
        if (it->tried) return it;
    }
    return q_.end();
  }

  T Take(typename std::deque<Item>::iterator it) {
    T v = std::move(it->value);
    q_.erase(it);
    cv_.notify_all();
    return v;
  }

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<Item> q_;
  size_t cap_;
  size_t receivers_ = 0;  // waiting in Recv or RecvUntil
  uint64_t next_ticket_ = 0;
  bool closed_ = false;
};

}  // namespace jovix::platform::sync
