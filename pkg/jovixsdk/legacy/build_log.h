// Build-log entries as the deployment streams them, and the follower that
// reads the stream on a thread of its own and hands each entry over through
// a rendezvous queue, the failure that ended the stream always last.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/json/record.h"
#include "platform/sync/channel.h"
#include "platform/time/time.h"
#include "platform/websocket/websocket.h"

namespace jovix::legacy {

// "start", "stage", "substage", "error" or "done".
using BuildLogType = std::string;

struct BuildLog {
  std::string id;
  std::string workspace_id;
  std::string build_id;
  platform::time::Time time;
  BuildLogType type;
  std::string msg;

  static constexpr auto Describe() {
    namespace json = platform::json;
    return json::Fields(json::Field("ID", "id", &BuildLog::id),
                        json::Field("WorkspaceID", "workspace_id", &BuildLog::workspace_id),
                        json::Field("BuildID", "build_id", &BuildLog::build_id),
                        json::Field("Time", "time", &BuildLog::time),
                        json::Field("Type", "type", &BuildLog::type),
                        json::Field("Msg", "msg", &BuildLog::msg));
  }
};

// An entry, or (with an empty entry) the failure that ended the stream.
struct BuildLogFollowMsg : BuildLog {
  Error Err;
};

// The part of a build-log message that the wait for readiness reads.
struct buildLogMsg {
  BuildLogType type;
  static constexpr auto Describe() {
    namespace json = platform::json;
    return json::Fields(json::Field("Type", "type", &buildLogMsg::type));
  }
};

// Owns the reader thread of one followed build log. The thread ends at the
// stream's first failure or when the caller's context ends; destroying the
// follower ends it too and joins it, so it never outlives its owner.
class BuildLogFollower {
 public:
  BuildLogFollower(const Context& ctx, platform::websocket::Conn conn);
  ~BuildLogFollower();
  BuildLogFollower(const BuildLogFollower&) = delete;
  BuildLogFollower& operator=(const BuildLogFollower&) = delete;

  // The next message; nullopt once the reader has ended and closed the
  // queue, or when ctx ends first.
  std::optional<BuildLogFollowMsg> Recv(const Context& ctx = Context()) { return queue_.Recv(ctx); }
  // Stops the reader (if still running) and waits for it.
  void Close();

 private:
  void read(platform::websocket::Conn conn);

  Context ctx_;
  platform::context::CancelFunc cancel_;
  platform::sync::Channel<BuildLogFollowMsg> queue_{0};
  std::jthread reader_;
};

}  // namespace jovix::legacy
