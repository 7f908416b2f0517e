// Remote execution over one WebSocket: an Execer starts a program in the
// workspace and hands back a Process whose standard streams, resize and exit
// status behave like a local child's. Output pipes are synchronous, so read
// stdout and stderr concurrently (or close the one you do not want).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/json/record.h"
#include "platform/websocket/websocket.h"

namespace jovix::wsep {

struct Command {
  std::string Command;
  platform::json::List<std::string> Args;  // null on the wire while unset
  bool TTY = false;
  bool Stdin = false;
  uint32_t UID = 0;
  uint32_t GID = 0;
  platform::json::List<std::string> Env;  // NAME=value entries
  std::string WorkingDir;
};

// A non-zero exit status; find it with errors::As<ExitError>.
class ExitError : public platform::errors::Payload {
 public:
  explicit ExitError(int code) : Code(code) {}
  std::string text() const override;
  int Code;
};

class Reader {
 public:
  virtual ~Reader() = default;
  // Up to buf.size() bytes; 0 at the end of the stream.
  virtual Result<size_t> Read(std::span<char> buf) = 0;
  // Stops reading: pending and later writes to the other end fail.
  virtual Error Close() = 0;
};

class WriteCloser {
 public:
  virtual ~WriteCloser() = default;
  // The number of bytes sent, and the failure when not all were.
  virtual Result<size_t> Write(std::string_view p) = 0;
  virtual Error Close() = 0;
};

class Process {
 public:
  virtual ~Process() = default;
  // Closes the socket and both output pipes; the failures joined by ", ".
  virtual Error Close() = 0;
  virtual int64_t Pid() const = 0;
  virtual Error Resize(const Context& ctx, uint16_t rows, uint16_t cols) = 0;
  virtual Reader& Stderr() = 0;
  virtual WriteCloser& Stdin() = 0;
  virtual Reader& Stdout() = 0;
  // The exit: nothing for code 0, an ExitError otherwise, the read failure
  // that ended the stream, or the context's error once it ends.
  virtual Error Wait() = 0;
};

class Execer {
 public:
  virtual ~Execer() = default;
  // Runs cmd for as long as ctx lasts.
  virtual Result<std::unique_ptr<Process>> Start(const Context& ctx, const Command& cmd) = 0;
};

// An Execer over an open connection; inbound messages are limited to 64000
// bytes from now on.
std::unique_ptr<Execer> RemoteExecer(platform::websocket::Conn conn);

}  // namespace jovix::wsep
