/*
 * Fronts a SessionCore: Server checks the settings and starts the reader, sender and timer
 * threads, which share the core with the caller's methods under its mutex. Accept and Ping sleep
 * on the core's condition variable, signalled when a stream or a ping answer arrives, the session
 * dies or the caller's Context ends. Close shuts the core down, then joins the threads.
 */
#include "platform/yamux/session.h"

#include "platform/yamux/internal/core.h"

namespace jovix::platform::yamux {

// Match with Is: a session that ended for another reason returns an error with that reason's text
// and this one as its cause.
const Error ErrSessionShutdown = errors::New("session shutdown");
const Error ErrKeepAliveTimeout = errors::New("keepalive timeout");
const Error ErrConnectionWriteTimeout = errors::New("connection write timeout");
const Error ErrTimeout = errors::New("i/o deadline reached");

using internal::Clock;

Result<std::unique_ptr<Session>> Session::Server(std::unique_ptr<ByteStream> conn, Config config) {
  if (!conn) return errors::New("no connection");
  if (config.AcceptBacklog == 0) return errors::New("backlog must be positive");
  if (config.EnableKeepAlive && config.KeepAliveInterval.count() <= 0)
    return errors::New("keep-alive interval must be positive");
  if (config.ConnectionWriteTimeout.count() <= 0)
    return errors::New("connection write timeout must be positive");
  // Equality passes: 262144 is accepted, 262143 is not. Each incoming stream starts with a receive
  // window of kInitialWindow whatever this setting says.
  if (config.MaxStreamWindowSize < kInitialWindow)
    return errors::New("MaxStreamWindowSize must be larger than " + std::to_string(kInitialWindow));
  auto core = std::make_shared<internal::SessionCore>(std::move(conn), config);
  std::unique_ptr<Session> s(new Session(core));
  s->threads_.emplace_back([core] { core->ReaderLoop(); });
  s->threads_.emplace_back([core] { core->SenderLoop(); });
  s->threads_.emplace_back([core] { core->TimerLoop(); });
  return s;
}

Session::Session(std::shared_ptr<internal::SessionCore> core) : core_(std::move(core)) {}

Session::~Session() { (void)Close(); }  // Close() always succeeds

Error Session::Close() {
  // Held through the joins, so a second caller returns only after the threads have ended. Shutdown
  // must come first, as it unblocks them.
  std::lock_guard lk(close_mu_);
  core_->Shutdown(ErrSessionShutdown);
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
  return {};
}

bool Session::IsClosed() const {
  std::lock_guard lk(core_->mu);
  return core_->dead;
}

Error Session::Err() const {
  std::lock_guard lk(core_->mu);
  return core_->reason;
}

size_t Session::NumStreams() const {
  std::lock_guard lk(core_->mu);
  // Includes streams not yet accepted; 0 once the session is dead, as the table is cleared then.
  return core_->streams.size();
}

Result<std::shared_ptr<Stream>> Session::Accept(const Context& ctx) {
  auto& c = *core_;
  auto reg = ctx.OnDone([&c] {
    std::lock_guard lk(c.mu);
    c.cv.notify_all();
  });
  std::unique_lock lk(c.mu);
  c.cv.wait(lk, [&] { return c.dead || !c.accept_queue.empty() || ctx.Done(); });
  if (c.dead) return c.DeadErrorLocked();
  if (c.accept_queue.empty()) return ctx.Err();
  // With MaxStreamWindowSize at 1 MiB, the ACK sent below also grants 1048576 - 262144 = 786432
  // bytes; at the default it grants 0.
  auto st = c.accept_queue.front();
  c.accept_queue.pop_front();
  // Accepting acknowledges the stream to the peer (unless it reset it).
  if (st->phase != internal::StreamPhase::Reset) c.SendWindowUpdateLocked(*st, 0);
  return std::make_shared<Stream>(st);
}

Result<std::chrono::nanoseconds> Session::Ping(const Context& ctx) {
  auto& c = *core_;
  auto reg = ctx.OnDone([&c] {
    std::lock_guard lk(c.mu);
    c.cv.notify_all();
  });
  std::unique_lock lk(c.mu);
  // Keepalive pings draw from the same counter, so the two kinds do not take each other's answers.
  uint32_t id = c.next_ping++;
  c.pings[id] = false;
  auto start = Clock::now();
  if (auto e = c.QueueLocked(Header{FrameType::Ping, flag::SYN, 0, id}, {}); !e.ok()) {
    c.pings.erase(id);
    return e;
  }
  auto until = start + c.cfg.ConnectionWriteTimeout;
  bool answered = c.cv.wait_until(lk, until, [&] { return c.dead || ctx.Done() || c.pings[id]; });
  // Looked at before dead and ctx, so an answer that arrived just as either ended still counts.
  bool got = c.pings[id];
  c.pings.erase(id);
  if (got) return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
  if (c.dead) return c.DeadErrorLocked();
  if (ctx.Done()) return ctx.Err();
  (void)answered;
  return ErrTimeout;
}

Error Session::GoAway() {
  {
    // Set before the frame is queued, so streams the peer opens from here on are refused with RST.
    // The lock is released first because Send takes it.
    std::lock_guard lk(core_->mu);
    core_->local_goaway = true;
  }
  return core_->Send(Header{FrameType::GoAway, 0, 0, goaway::Normal}, {}, true);
}

}  // namespace jovix::platform::yamux
