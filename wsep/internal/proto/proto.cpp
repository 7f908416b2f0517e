#include "wsep/internal/proto/proto.h"

namespace jovix::proto {

Split SplitMessage(std::string_view msg) {
  size_t nl = msg.find(delimiter);
  if (nl == std::string_view::npos) return Split{msg, std::nullopt};
  return Split{msg.substr(0, nl), msg.substr(nl + 1)};
}

ServerMessage ReadServerMessage(std::string_view msg) {
  Split split = SplitMessage(msg);
  Header h;
  if (!json::Unmarshal(split.header, h).ok()) return {};
  if (h.type == TypeStdout || h.type == TypeStderr) {
    return {h.type == TypeStdout ? ServerMessage::Kind::kStdout : ServerMessage::Kind::kStderr,
            split.body, 0};
  }
  if (h.type == TypeExitCode) {
    ServerExitCodeHeader e;
    if (!json::Unmarshal(split.header, e).ok()) return {};
    return {ServerMessage::Kind::kExitCode, std::nullopt, e.exit_code};
  }
  return {};
}

Result<size_t> headerWriter::Write(std::string_view p) const {
  std::string msg;
  msg.reserve(header_.size() + 1 + p.size());
  msg += header_;
  msg += delimiter;
  msg += p;
  if (Error err = w_(msg); !err.ok()) return err;
  return p.size();
}

}  // namespace jovix::proto
