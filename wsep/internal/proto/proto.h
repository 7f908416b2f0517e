// Message framing of the remote-exec socket: every binary message is a JSON
// header, optionally a line feed and a raw body, at most 64000 bytes long.
// These are the header records of both directions and the writer that puts
// a fixed header in front of each chunk of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"
#include "platform/json/record.h"

namespace jovix::proto {

namespace json = platform::json;

inline constexpr char delimiter = '\n';
inline constexpr size_t maxMessageSize = 64000;

inline constexpr std::string_view TypeStart = "start";
inline constexpr std::string_view TypeStdin = "stdin";
inline constexpr std::string_view TypeCloseStdin = "close_stdin";
inline constexpr std::string_view TypeResize = "resize";
inline constexpr std::string_view TypePid = "pid";
inline constexpr std::string_view TypeStdout = "stdout";
inline constexpr std::string_view TypeStderr = "stderr";
inline constexpr std::string_view TypeExitCode = "exit_code";

struct Header {
  std::string type;
  static constexpr auto Describe() {
    return json::Fields(json::Field("Type", "type", &Header::type));
  }
};

// The command as it travels: stdin comes before tty here.
struct Command {
  std::string command;
  json::List<std::string> args;
  bool stdin_ = false;
  bool tty = false;
  uint32_t uid = 0;
  uint32_t gid = 0;
  json::List<std::string> env;
  std::string working_dir;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Command", "command", &Command::command),
        json::Field("Args", "args", &Command::args),
        json::Field("Stdin", "stdin", &Command::stdin_), json::Field("TTY", "tty", &Command::tty),
        json::Field("UID", "uid", &Command::uid), json::Field("GID", "gid", &Command::gid),
        json::Field("Env", "env", &Command::env),
        json::Field("WorkingDir", "working_dir", &Command::working_dir));
  }
};

struct ClientStartHeader {
  std::string type;
  Command command;
  static constexpr auto Describe() {
    return json::Fields(json::Field("Type", "type", &ClientStartHeader::type),
                        json::Field("Command", "command", &ClientStartHeader::command));
  }
};

struct ClientResizeHeader {
  std::string type;
  uint16_t rows = 0;
  uint16_t cols = 0;
  static constexpr auto Describe() {
    return json::Fields(json::Field("Type", "type", &ClientResizeHeader::type),
                        json::Field("Rows", "rows", &ClientResizeHeader::rows),
                        json::Field("Cols", "cols", &ClientResizeHeader::cols));
  }
};

struct ServerPidHeader {
  std::string type;
  int64_t pid = 0;
  static constexpr auto Describe() {
    return json::Fields(json::Field("Type", "type", &ServerPidHeader::type),
                        json::Field("Pid", "pid", &ServerPidHeader::pid));
  }
};

struct ServerExitCodeHeader {
  std::string type;
  int64_t exit_code = 0;
  static constexpr auto Describe() {
    return json::Fields(json::Field("Type", "type", &ServerExitCodeHeader::type),
                        json::Field("ExitCode", "exit_code", &ServerExitCodeHeader::exit_code));
  }
};

// The header is everything before the first line feed; the body, when there
// is a line feed, everything after it (possibly empty).
struct Split {
  std::string_view header;
  std::optional<std::string_view> body;
};
Split SplitMessage(std::string_view msg);

// What one message from the server means to the client: output for one of
// the two streams (body is the text after the line feed, when there is one),
// the exit code, or nothing it reads (a header that does not decode, or
// another type), which the client skips.
struct ServerMessage {
  enum class Kind { kSkip, kStdout, kStderr, kExitCode };
  Kind kind = Kind::kSkip;
  std::optional<std::string_view> body;
  int64_t exit_code = 0;
};
ServerMessage ReadServerMessage(std::string_view msg);

// Sends one whole message.
using MessageWriter = std::function<Error(std::string_view)>;

// Writes each chunk as one message: the fixed header, a line feed, the bytes.
class headerWriter {
 public:
  headerWriter(MessageWriter w, std::string header)
      : w_(std::move(w)), header_(std::move(header)) {}
  // The number of bytes given on success, 0 and the failure otherwise.
  Result<size_t> Write(std::string_view p) const;
  const std::string& header() const { return header_; }

 private:
  MessageWriter w_;
  std::string header_;
};

// A headerWriter with the marshalled header.
template <class H>
Result<headerWriter> WithHeader(MessageWriter w, const H& header) {
  auto h = json::Marshal(header);
  if (!h.ok()) return h.error();
  return headerWriter(std::move(w), std::move(h).value());
}

}  // namespace jovix::proto
