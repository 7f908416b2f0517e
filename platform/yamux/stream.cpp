/*
 * Moves bytes between callers and the session core, and turns Close and Reset into a change of
 * phase followed by a FIN or RST frame. Stream state is shared with the session and guarded by the
 * core's mutex; blocked calls wait on the stream's own condition variable and check the state
 * again after each wakeup. Write, Close and Reset release the mutex before they call the core's
 * Send, so a slow connection does not hold it through them.
 */
#include "platform/yamux/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/yamux/internal/core.h"
#include "platform/yamux/session.h"

namespace jovix::platform::yamux {

const Error ErrStreamClosed = errors::New("stream closed");
const Error ErrStreamReset = errors::New("stream reset");

using internal::StreamPhase;

namespace {
// Larger writes go out as several frames so that streams share the link.
constexpr size_t kMaxFrameData = 64 * 1024;
}  // namespace

Stream::Stream(std::shared_ptr<internal::StreamState> s) : s_(std::move(s)) {}
Stream::~Stream() = default;

uint32_t Stream::ID() const { return s_->id; }

Result<size_t> Stream::Read(const Context& ctx, std::span<uint8_t> buf) {
  auto& c = *s_->core;
  auto& s = *s_;
  // Wakes the wait below when the context ends. Taking the mutex keeps the notice from falling
  // between the check of ctx.Done and the wait. reg is declared before lk, so the mutex is free
  // again when reg is destroyed.
  auto reg = ctx.OnDone([&] {
    std::lock_guard lk(c.mu);
    s.cv.notify_all();
  });
  std::unique_lock lk(c.mu);
  for (;;) {
    // Buffered bytes come before FIN and session errors, so what arrived can still be read. A
    // reset discards them.
    if (s.buffered() > 0 && s.phase != StreamPhase::Reset) {
      if (buf.empty()) return size_t(0);
      size_t n = std::min(buf.size(), s.buffered());
      std::memcpy(buf.data(), s.recv_buf.data() + s.recv_off, n);
      s.recv_off += n;
      // Read bytes are erased only past the halfway mark, to save copying: of 100 bytes, reading
      // 50 moves nothing, while reading 51 moves the other 49 down.
      if (s.recv_off == s.recv_buf.size()) {
        s.recv_buf.clear();
        s.recv_off = 0;
      } else if (s.recv_off > s.recv_buf.size() / 2) {
        s.recv_buf.erase(s.recv_buf.begin(), s.recv_buf.begin() + long(s.recv_off));
        s.recv_off = 0;
      }
      // Credit is of use only while the peer may still send, so none goes back after its FIN.
      if (!c.dead && (s.phase == StreamPhase::Established || s.phase == StreamPhase::LocalClose ||
                      s.phase == StreamPhase::SynReceived))
        c.SendWindowUpdateLocked(s, 0);
      return n;
    }
    if (s.phase == StreamPhase::Reset) return ErrStreamReset;
    if (s.got_fin) return ErrEOF;
    if (s.phase == StreamPhase::Closed) return ErrStreamClosed;  // our close timed out
    if (c.dead) return c.DeadErrorLocked();
    if (ctx.Done()) return ctx.Err();
    s.cv.wait(lk);
  }
}

Error Stream::Write(const Context& ctx, std::span<const uint8_t> buf) {
  auto& c = *s_->core;
  auto& s = *s_;
  auto reg = ctx.OnDone([&] {
    std::lock_guard lk(c.mu);
    s.cv.notify_all();
  });
  // One Write at a time, so that each one's bytes stay contiguous on the
  // stream even when it is split into frames.
  {
    std::unique_lock lk(c.mu);
    s.cv.wait(lk, [&] { return !s.writing || c.dead || ctx.Done(); });
    // The wait ended with the turn still taken, so either the session died or the context ended.
    if (s.writing) return c.dead ? c.DeadErrorLocked() : ctx.Err();
    s.writing = true;
  }
  // Gives the turn back on each return below. The loop's lk is in an inner scope and is released
  // before this destructor locks the same mutex.
  struct Turn {
    internal::SessionCore& c;
    internal::StreamState& s;
    ~Turn() {
      std::lock_guard lk(c.mu);
      s.writing = false;
      s.cv.notify_all();
    }
  } turn{c, s};
  size_t off = 0;
  // An empty buf skips the loop and succeeds in any phase. An error after the first frame leaves
  // part of buf sent, and the caller is not told how much.
  while (off < buf.size()) {
    std::unique_lock lk(c.mu);
    for (;;) {
      if (s.phase == StreamPhase::Reset) return ErrStreamReset;
      if (s.phase == StreamPhase::LocalClose || s.phase == StreamPhase::Closed)
        return ErrStreamClosed;
      if (c.dead) return c.DeadErrorLocked();
      if (ctx.Done()) return ctx.Err();
      if (s.send_window > 0) break;
      s.cv.wait(lk);
    }
    // With 100 KiB to send and a full window, the frames are 64 KiB and 36 KiB.
    size_t n = std::min({buf.size() - off, size_t(s.send_window), kMaxFrameData});
    uint16_t flags = c.SendFlagsLocked(s);
    s.send_window -= uint32_t(n);
    lk.unlock();
    auto e =
        c.Send(Header{FrameType::Data, flags, s.id, uint32_t(n)}, buf.subspan(off, n), true, ctx);
    if (!e.ok()) {
      lk.lock();
      // Not sent (withdrawn or failed): the window is ours again.
      s.send_window += uint32_t(n);
      return e;
    }
    off += n;
  }
  return {};
}

Error Stream::Close() {
  auto& c = *s_->core;
  auto& s = *s_;
  uint16_t flags = 0;
  {
    std::lock_guard lk(c.mu);
    flags = c.SendFlagsLocked(s);
    // Before the peer's FIN the stream stays registered, for as long as the close timeout allows.
    // After it both sides are done and the stream is removed at once. A repeated Close sends no
    // second FIN.
    switch (s.phase) {
      case StreamPhase::SynReceived:
      case StreamPhase::Established:
        s.phase = StreamPhase::LocalClose;
        if (c.cfg.StreamCloseTimeout.count() > 0) {
          s.close_deadline = internal::Clock::now() + c.cfg.StreamCloseTimeout;
          c.cv.notify_all();
        }
        break;
      case StreamPhase::RemoteClose:
        s.phase = StreamPhase::Closed;
        c.RemoveLocked(s.id);
        break;
      default: return {};
    }
    if (c.dead) return c.DeadErrorLocked();
    flags = uint16_t(flags | flag::FIN);
    s.cv.notify_all();
  }
  return c.Send(Header{FrameType::WindowUpdate, flags, s.id, 0}, {}, true);
}

Error Stream::Reset() {
  auto& c = *s_->core;
  auto& s = *s_;
  {
    std::lock_guard lk(c.mu);
    if (s.phase == StreamPhase::Reset || s.phase == StreamPhase::Closed) return {};
    // The phase changes even when the session is dead, so blocked calls still end; only the frame
    // is left out.
    s.phase = StreamPhase::Reset;
    s.close_deadline.reset();
    c.RemoveLocked(s.id);
    s.cv.notify_all();
    if (c.dead) return {};
  }
  return c.Send(Header{FrameType::WindowUpdate, flag::RST, s.id, 0}, {}, true);
}

}  // namespace jovix::platform::yamux
