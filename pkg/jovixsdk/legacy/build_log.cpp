/*
 * Decodes each WebSocket message on a reader thread and sends it through a queue until a read,
 * decode or send fails, or Close cancels the shared context and joins the thread.
 */
#include "pkg/jovixsdk/legacy/build_log.h"

namespace jovix::legacy {

namespace websocket = platform::websocket;

BuildLogFollower::BuildLogFollower(const Context& ctx, websocket::Conn conn) {
  auto [child, cancel] = platform::context::WithCancel(ctx);
  ctx_ = child;
  cancel_ = cancel;
  // Started last, because read uses ctx_ at once.
  reader_ = std::jthread([this, conn = std::move(conn)]() mutable { read(std::move(conn)); });
}

BuildLogFollower::~BuildLogFollower() { Close(); }

void BuildLogFollower::Close() {
  // Cancel before join: the reader may be blocked in Read or Send, and both wait on ctx_.
  cancel_();
  if (reader_.joinable()) reader_.join();
}

// Every read failure ends the stream, so the failure is the last message;
// the queue closes before the connection does.
void BuildLogFollower::read(websocket::Conn conn) {
  while (true) {
    BuildLogFollowMsg msg;
    auto m = conn.Read(ctx_);
    if (m.ok()) {
      if (Error err = platform::json::Unmarshal(m->data, static_cast<BuildLog&>(msg)); !err.ok()) {
        (void)conn.Close(websocket::StatusInvalidFramePayloadData, "failed to unmarshal JSON");
        // Drops whatever fields the failed decode had already filled.
        msg = BuildLogFollowMsg{};
        msg.Err = platform::errors::Wrap(err, "failed to unmarshal JSON");
      }
    } else {
      msg.Err = m.error();
    }
    bool last = !msg.Err.ok();
    if (!queue_.Send(ctx_, std::move(msg)).ok() || last) break;
  }
  queue_.Close();
  (void)conn.Close(websocket::StatusNormalClosure, "normal closure");
}

}  // namespace jovix::legacy
