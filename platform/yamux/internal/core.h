// The shared state of a session and its streams, under one lock: the stream
// table, the accept queue, the outgoing frame queue and the timers. The
// session's reader, sender and timer threads run the loops below.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/yamux/byte_stream.h"
#include "platform/yamux/config.h"
#include "platform/yamux/frame.h"

namespace jovix::platform::yamux::internal {

using Clock = std::chrono::steady_clock;

enum class StreamPhase { SynReceived, Established, LocalClose, RemoteClose, Closed, Reset };

class SessionCore;

struct StreamState {
  SessionCore* core;  // valid while `owner` lives
  std::shared_ptr<SessionCore> owner;
  uint32_t id;
  StreamPhase phase = StreamPhase::SynReceived;
  bool got_fin = false;   // the peer sent FIN (a clean end of its data)
  bool ack_sent = false;  // the peer learns we took its stream from our first frame
  uint32_t recv_window;
  uint32_t send_window = kInitialWindow;
  std::vector<uint8_t> recv_buf;
  size_t recv_off = 0;
  std::optional<Clock::time_point> close_deadline;
  bool writing = false;        // a Write is under way; the next one waits its turn
  std::condition_variable cv;  // data, window or phase changed
  size_t buffered() const { return recv_buf.size() - recv_off; }
};

// A frame waiting to be written; `waiter` frames are watched by their sender.
struct Outgoing {
  std::vector<uint8_t> bytes;
  enum class State { Queued, Writing, Done } state = State::Queued;
  bool control = false;  // queued without a waiting sender
  Error err;
};

class SessionCore : public std::enable_shared_from_this<SessionCore> {
 public:
  SessionCore(std::unique_ptr<ByteStream> conn, Config cfg);

  void ReaderLoop();
  void SenderLoop();
  void TimerLoop();

  // Ends the session with reason (the first reason is kept) and closes the
  // connection, which unblocks the reader and the sender.
  void Shutdown(const Error& reason);
  // The locked half of Shutdown: marks the session ended and wakes everyone.
  void MarkDeadLocked(const Error& reason);

  // Queues a frame; with wait, blocks until it is written (bounded by the
  // write timeout and ctx). Lock not held.
  Error Send(const Header& h, std::span<const uint8_t> payload, bool wait,
             const Context& ctx = Context());
  // The same with the lock held; never waits.
  Error QueueLocked(const Header& h, std::span<const uint8_t> payload);

  // Sends a window update when enough was consumed (or flags must go out).
  // Lock held.
  void SendWindowUpdateLocked(StreamState& s, uint16_t extra_flags);
  // ACK for the first frame we send on a stream we accepted. Lock held.
  uint16_t SendFlagsLocked(StreamState& s);
  void RemoveLocked(uint32_t id);
  Error DeadErrorLocked() const;

  std::mutex mu;
  std::condition_variable cv;  // accept queue, pings, sender queue, timers
  const Config cfg;
  std::unique_ptr<ByteStream> conn;
  Context ctx;
  context::CancelFunc cancel;

  bool dead = false;
  Error reason;
  bool local_goaway = false;
  bool remote_goaway = false;
  std::map<uint32_t, std::shared_ptr<StreamState>> streams;
  std::deque<std::shared_ptr<StreamState>> accept_queue;
  std::deque<std::shared_ptr<Outgoing>> out_queue;
  size_t queued_control_bytes = 0;
  uint32_t next_ping = 1;
  std::map<uint32_t, bool> pings;  // id -> answered
  std::optional<uint32_t> keepalive_ping;
  Clock::time_point keepalive_deadline{};

 private:
  // A frame's effect: an error ends the session; a protocol error first
  // tells the peer with a GoAway.
  struct Outcome {
    Error err;
    bool protocol = false;
  };
  Outcome HandleStreamFrame(const Header& h);
  Outcome HandlePing(const Header& h);
  Outcome HandleGoAway(const Header& h);
  Outcome IncomingStreamLocked(uint32_t id);
  Outcome ProcessFlagsLocked(StreamState& s, uint16_t flags);
  Error ReadFull(std::span<uint8_t> buf);
  Error Discard(uint32_t n);
  void ProtocolError(const Error& err);
};

}  // namespace jovix::platform::yamux::internal
