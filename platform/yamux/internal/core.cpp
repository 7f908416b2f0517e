#include "platform/yamux/internal/core.h"

#include <algorithm>
#include <string>

#include "platform/yamux/session.h"

namespace jovix::platform::yamux::internal {
namespace {

// Control frames a peer makes us queue (ping answers, resets) while it does
// not read; past this the session is ended rather than grow without bound.
constexpr size_t kMaxQueuedControlBytes = 1 << 20;
// How long a GoAway announcing a protocol error may take before we hang up.
constexpr auto kGoAwayFlush = std::chrono::seconds(1);

}  // namespace

SessionCore::SessionCore(std::unique_ptr<ByteStream> c, Config config)
    : cfg(config), conn(std::move(c)) {
  auto [cx, cn] = context::WithCancel(Context());
  ctx = cx;
  cancel = cn;
}

Error SessionCore::DeadErrorLocked() const {
  if (reason.ok() || reason.same(ErrSessionShutdown)) return ErrSessionShutdown;
  return errors::WithCause("session shutdown: " + reason.text(), ErrSessionShutdown);
}

// The first reason wins; later calls change nothing. This only updates state: cancelling ctx and
// closing the connection is left to Shutdown, or to SenderLoop when it finds dead set.
void SessionCore::MarkDeadLocked(const Error& why) {
  if (dead) return;
  dead = true;
  reason = why;
  for (auto& [id, st] : streams) st->cv.notify_all();
  // A stream reset before it was accepted has left streams but is still in accept_queue, so both
  // are walked.
  for (auto& st : accept_queue) st->cv.notify_all();
  // Streams keep the core alive; the core lets go of them here.
  streams.clear();
  accept_queue.clear();
  cv.notify_all();
}

void SessionCore::Shutdown(const Error& why) {
  {
    std::lock_guard lk(mu);
    MarkDeadLocked(why);
  }
  cancel();
  (void)conn->Close();  // the session is dead and its reason recorded already
}

// Queues a frame without waiting, for replies made under mu. The limit is tested before the frame
// is added, so the total may pass it by one frame: 87382 bare headers make 1048584 bytes, and the
// next frame ends the session.
Error SessionCore::QueueLocked(const Header& h, std::span<const uint8_t> payload) {
  if (dead) return DeadErrorLocked();
  if (queued_control_bytes > kMaxQueuedControlBytes) {
    // The sender closes the connection once it sees the session dead.
    MarkDeadLocked(errors::New("send queue overflow: the peer reads nothing"));
    return DeadErrorLocked();
  }
  auto o = std::make_shared<Outgoing>();
  auto hb = Encode(h);
  o->bytes.assign(hb.begin(), hb.end());
  o->bytes.insert(o->bytes.end(), payload.begin(), payload.end());
  o->control = true;
  queued_control_bytes += o->bytes.size();
  out_queue.push_back(std::move(o));
  cv.notify_all();
  return {};
}

Error SessionCore::Send(const Header& h, std::span<const uint8_t> payload, bool wait,
                        const Context& cx) {
  if (!wait) {
    std::lock_guard lk(mu);
    return QueueLocked(h, payload);
  }
  auto o = std::make_shared<Outgoing>();
  auto hb = Encode(h);
  o->bytes.reserve(kHeaderSize + payload.size());
  o->bytes.assign(hb.begin(), hb.end());
  o->bytes.insert(o->bytes.end(), payload.begin(), payload.end());
  auto reg = cx.OnDone([this] {
    std::lock_guard lk(mu);
    cv.notify_all();
  });
  std::unique_lock lk(mu);
  if (dead) return DeadErrorLocked();
  out_queue.push_back(o);
  cv.notify_all();
  auto until = Clock::now() + cfg.ConnectionWriteTimeout;
  for (;;) {
    if (o->state == Outgoing::State::Done) return o->err;
    if (o->state == Outgoing::State::Queued) {
      bool timed_out = Clock::now() >= until;
      if (dead || cx.Done() || timed_out) {
        // Not started: take it back, nothing of it reached the peer.
        out_queue.erase(std::remove(out_queue.begin(), out_queue.end(), o), out_queue.end());
        if (dead) return DeadErrorLocked();
        if (cx.Done()) return cx.Err();
        return ErrConnectionWriteTimeout;
      }
      cv.wait_until(lk, until);
      continue;
    }
    // Being written: the sender's own bound ends this.
    cv.wait(lk);
  }
}

void SessionCore::SenderLoop() {
  for (;;) {
    std::shared_ptr<Outgoing> o;
    {
      std::unique_lock lk(mu);
      cv.wait(lk, [&] { return dead || !out_queue.empty(); });
      if (dead) {
        for (auto& q : out_queue) {
          q->state = Outgoing::State::Done;
          q->err = DeadErrorLocked();
        }
        out_queue.clear();
        cv.notify_all();
        lk.unlock();
        cancel();
        (void)conn->Close();  // the session is dead and its reason recorded already
        return;
      }
      o = out_queue.front();
      out_queue.pop_front();
      o->state = Outgoing::State::Writing;
      if (o->control) queued_control_bytes -= std::min(queued_control_bytes, o->bytes.size());
    }
    auto [wctx, wcancel] = context::WithTimeout(ctx, cfg.ConnectionWriteTimeout);
    Error err = conn->Write(wctx, o->bytes);
    wcancel();
    if (!err.ok() && Is(err, context::DeadlineExceeded)) err = ErrConnectionWriteTimeout;
    {
      std::lock_guard lk(mu);
      o->state = Outgoing::State::Done;
      o->err = !err.ok() && dead ? DeadErrorLocked() : err;
      cv.notify_all();
    }
    if (!err.ok()) {
      Shutdown(errors::Wrap(err, "write frame"));
      return;
    }
  }
}

// Returns ACK once per stream and 0 afterwards. The caller must send what it gets, because the ACK
// is already recorded as sent.
uint16_t SessionCore::SendFlagsLocked(StreamState& s) {
  if (s.phase == StreamPhase::SynReceived) s.phase = StreamPhase::Established;
  if (s.ack_sent) return 0;
  // Also when the peer's FIN came before we accepted: an opener that never
  // sees its ACK may give up on the whole session.
  s.ack_sent = true;
  return flag::ACK;
}

void SessionCore::SendWindowUpdateLocked(StreamState& s, uint16_t extra_flags) {
  uint32_t max = cfg.MaxStreamWindowSize;
  uint16_t flags = uint16_t(SendFlagsLocked(s) | extra_flags);
  auto buffered = uint32_t(std::min<size_t>(s.buffered(), max));
  uint32_t delta = (max - buffered) > s.recv_window ? (max - buffered) - s.recv_window : 0;
  if (delta < max / 2 && flags == 0) return;
  s.recv_window += delta;
  // Queueing fails only on a dead session, which every stream call reports next.
  (void)QueueLocked(Header{FrameType::WindowUpdate, flags, s.id, delta}, {});
}

// Drops only the map's reference; a holder of the shared pointer, such as accept_queue, keeps the
// stream alive.
void SessionCore::RemoveLocked(uint32_t id) { streams.erase(id); }

Error SessionCore::ReadFull(std::span<uint8_t> buf) {
  size_t off = 0;
  while (off < buf.size()) {
    auto n = conn->Read(ctx, buf.subspan(off));
    if (!n.ok()) return n.error();
    if (*n == 0) return ErrEOF;  // streams that report their end as 0 bytes
    off += *n;
  }
  return {};
}

Error SessionCore::Discard(uint32_t n) {
  uint8_t tmp[4096];
  while (n > 0) {
    uint32_t k = std::min<uint32_t>(n, sizeof tmp);
    if (auto e = ReadFull(std::span(tmp, k)); !e.ok()) return e;
    n -= k;
  }
  return {};
}

void SessionCore::ProtocolError(const Error& err) {
  // Tell the peer why, briefly, then hang up.
  auto [fctx, fcancel] = context::WithTimeout(Context(), kGoAwayFlush);
  // Best effort: the session shuts down below whether the peer hears it or not.
  (void)Send(Header{FrameType::GoAway, 0, 0, goaway::ProtocolError}, {}, true, fctx);
  fcancel();
  Shutdown(err);
}

void SessionCore::ReaderLoop() {
  std::array<uint8_t, kHeaderSize> hb{};
  for (;;) {
    if (auto e = ReadFull(hb); !e.ok()) {
      Shutdown(e.same(ErrEOF) ? errors::New("connection closed by the peer")
                              : errors::Wrap(e, "read frame"));
      return;
    }
    auto h = Decode(hb);
    if (!h.ok()) {
      ProtocolError(h.error());
      return;
    }
    Outcome out;
    switch (h->type) {
      case FrameType::Data:
      case FrameType::WindowUpdate: out = HandleStreamFrame(*h); break;
      case FrameType::Ping: out = HandlePing(*h); break;
      case FrameType::GoAway: out = HandleGoAway(*h); break;
    }
    if (out.protocol) {
      ProtocolError(out.err);
      return;
    }
    if (!out.err.ok()) {
      Shutdown(out.err);
      return;
    }
  }
}

SessionCore::Outcome SessionCore::HandleStreamFrame(const Header& h) {
  std::shared_ptr<StreamState> s;
  {
    std::lock_guard lk(mu);
    if (dead) return {DeadErrorLocked()};
    if (h.flags & flag::SYN) {
      if (auto o = IncomingStreamLocked(h.stream_id); !o.err.ok()) return o;
    }
    if (auto it = streams.find(h.stream_id); it != streams.end()) s = it->second;
    if (s && h.type == FrameType::Data && h.length > s->recv_window)
      return {errors::New("receive window exceeded on stream " + std::to_string(h.stream_id)),
              true};
  }
  std::vector<uint8_t> payload;
  if (h.type == FrameType::Data && h.length > 0) {
    if (!s) {
      // Data for a stream we no longer know (reset, timed out): drop it.
      if (auto e = Discard(h.length); !e.ok()) return {errors::Wrap(e, "read frame")};
      return {};
    }
    payload.resize(h.length);
    if (auto e = ReadFull(payload); !e.ok()) {
      return {e.same(ErrEOF) ? errors::New("connection closed by the peer")
                             : errors::Wrap(e, "read frame")};
    }
  }
  if (!s) return {};
  std::lock_guard lk(mu);
  if (dead) return {DeadErrorLocked()};
  if (h.type == FrameType::Data && !payload.empty()) {
    // The stream may have been reset by its user while we read.
    if (s->phase != StreamPhase::Reset && s->phase != StreamPhase::Closed) {
      s->recv_buf.insert(s->recv_buf.end(), payload.begin(), payload.end());
      s->recv_window -= h.length;
    }
  }
  if (h.type == FrameType::WindowUpdate) {
    uint64_t w = uint64_t(s->send_window) + h.length;
    s->send_window = uint32_t(std::min<uint64_t>(w, UINT32_MAX));
  }
  auto o = ProcessFlagsLocked(*s, h.flags);
  s->cv.notify_all();
  return o;
}

SessionCore::Outcome SessionCore::IncomingStreamLocked(uint32_t id) {
  if (id == 0) return {errors::New("stream ID 0 opened"), true};
  // A refusal that cannot be queued means a dead session, which the caller sees next.
  if (local_goaway) {
    (void)QueueLocked(Header{FrameType::WindowUpdate, flag::RST, id, 0}, {});
    return {};
  }
  if (streams.count(id)) return {errors::New("duplicate stream ID " + std::to_string(id)), true};
  if (accept_queue.size() >= cfg.AcceptBacklog) {
    // Backlog full: refuse this stream, keep the session.
    (void)QueueLocked(Header{FrameType::WindowUpdate, flag::RST, id, 0}, {});
    return {};
  }
  auto s = std::make_shared<StreamState>();
  s->core = this;
  s->owner = shared_from_this();
  s->id = id;
  s->recv_window = kInitialWindow;
  streams[id] = s;
  accept_queue.push_back(s);
  cv.notify_all();
  return {};
}

SessionCore::Outcome SessionCore::ProcessFlagsLocked(StreamState& s, uint16_t flags) {
  if (flags & flag::ACK) {
    // We open no streams; an ACK for the peer's own stream is harmless.
  }
  if (flags & flag::FIN) {
    switch (s.phase) {
      case StreamPhase::SynReceived:
      case StreamPhase::Established:
        s.phase = StreamPhase::RemoteClose;
        s.got_fin = true;
        break;
      case StreamPhase::LocalClose:
        s.phase = StreamPhase::Closed;
        s.got_fin = true;
        s.close_deadline.reset();
        RemoveLocked(s.id);
        break;
      default: return {errors::New("unexpected FIN flag on stream " + std::to_string(s.id)), true};
    }
  }
  if (flags & flag::RST) {
    s.phase = StreamPhase::Reset;
    s.close_deadline.reset();
    RemoveLocked(s.id);
  }
  return {};
}

SessionCore::Outcome SessionCore::HandlePing(const Header& h) {
  std::lock_guard lk(mu);
  if (dead) return {DeadErrorLocked()};
  if (h.flags & flag::SYN) {
    if (auto e = QueueLocked(Header{FrameType::Ping, flag::ACK, 0, h.length}, {}); !e.ok())
      return {e};
    return {};
  }
  if (h.flags & flag::ACK) {
    if (keepalive_ping && *keepalive_ping == h.length) keepalive_ping.reset();
    if (auto it = pings.find(h.length); it != pings.end()) it->second = true;
    cv.notify_all();
  }
  return {};
}

// A normal GoAway only sets a flag, and existing streams go on. The other codes end the session
// without a GoAway in return.
SessionCore::Outcome SessionCore::HandleGoAway(const Header& h) {
  switch (h.length) {
    case goaway::Normal: {
      std::lock_guard lk(mu);
      remote_goaway = true;
      return {};
    }
    case goaway::ProtocolError: return {errors::New("peer reported a protocol error (go away)")};
    case goaway::InternalError: return {errors::New("peer reported an internal error (go away)")};
    default: return {errors::New("unexpected go away code " + std::to_string(h.length))};
  }
}

void SessionCore::TimerLoop() {
  auto next_keepalive = Clock::now() + cfg.KeepAliveInterval;
  std::unique_lock lk(mu);
  for (;;) {
    if (dead) return;
    auto now = Clock::now();
    if (keepalive_ping && now >= keepalive_deadline) {
      lk.unlock();
      Shutdown(ErrKeepAliveTimeout);
      return;
    }
    if (cfg.EnableKeepAlive && !keepalive_ping && now >= next_keepalive) {
      uint32_t id = next_ping++;
      keepalive_ping = id;
      keepalive_deadline = now + cfg.ConnectionWriteTimeout;
      next_keepalive = now + cfg.KeepAliveInterval;
      if (!QueueLocked(Header{FrameType::Ping, flag::SYN, 0, id}, {}).ok()) return;
    }
    // Streams whose peer did not answer our FIN in time are reset.
    std::vector<std::shared_ptr<StreamState>> expired;
    auto wake = Clock::time_point::max();
    if (cfg.EnableKeepAlive) wake = keepalive_ping ? keepalive_deadline : next_keepalive;
    for (auto& [id, s] : streams) {
      if (!s->close_deadline) continue;
      if (*s->close_deadline <= now) expired.push_back(s);
      else wake = std::min(wake, *s->close_deadline);
    }
    for (auto& s : expired) {
      s->phase = StreamPhase::Closed;
      s->close_deadline.reset();
      RemoveLocked(s->id);
      // The timed-out stream is gone either way; a dead session is reported elsewhere.
      (void)QueueLocked(Header{FrameType::WindowUpdate, flag::RST, s->id, 0}, {});
      s->cv.notify_all();
    }
    if (wake == Clock::time_point::max()) cv.wait(lk);
    else cv.wait_until(lk, wake);
  }
}

}  // namespace jovix::platform::yamux::internal
