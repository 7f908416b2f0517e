#include <algorithm>
#include <thread>

#include "platform/sync/channel.h"
#include "wsep/internal/pipe.h"
#include "wsep/internal/proto/proto.h"
#include "wsep/wsep.h"

namespace jovix::wsep {

namespace errors = platform::errors;
namespace websocket = platform::websocket;

std::string ExitError::text() const { return "process exited with code " + std::to_string(Code); }

namespace {

proto::Command mapToProtoCmd(const Command& c) {
  proto::Command p;
  p.command = c.Command;
  p.args = c.Args;
  p.stdin_ = c.Stdin;
  p.tty = c.TTY;
  p.uid = c.UID;
  p.gid = c.GID;
  p.env = c.Env;
  p.working_dir = c.WorkingDir;
  return p;
}

class pipeReader : public Reader {
 public:
  explicit pipeReader(pipe& p) : p_(p) {}
  Result<size_t> Read(std::span<char> buf) override { return p_.Read(buf); }
  Error Close() override {
    p_.CloseRead();
    return {};
  }

 private:
  pipe& p_;
};

// Writing fails but closing succeeds, so callers may close stdin whether or not it was enabled.
class disabledStdinWriter : public WriteCloser {
 public:
  Result<size_t> Write(std::string_view) override {
    return errors::New("stdin is not enabled for this command");
  }
  Error Close() override { return {}; }
};

// Each write becomes as many "stdin" messages as keep every message within
// the size limit; an empty write still sends one.
class remoteStdin : public WriteCloser {
 public:
  remoteStdin(websocket::Conn conn, Context ctx)
      : conn_(std::move(conn)),
        ctx_(std::move(ctx)),
        stdin_(send(), header(proto::TypeStdin)),
        close_(send(), header(proto::TypeCloseStdin)) {}

  Result<size_t> Write(std::string_view p) override {
    // A message is the header, one more byte and the body. If the limit were 100 and the header 16
    // bytes, a body could have 83: a write of 166 would send 83 in the loop and 83 after it, since
    // the loop runs only while more than one full body is left.
    const size_t maxBody = proto::maxMessageSize - stdin_.header().size() - 1;
    size_t sent = 0;
    while (p.size() - sent > maxBody) {
      auto n = stdin_.Write(p.substr(sent, maxBody));
      if (!n.ok()) return n.error();
      sent += *n;
    }
    auto n = stdin_.Write(p.substr(sent));
    if (!n.ok()) return n.error();
    return sent + *n;
  }

  // Sends the close message for stdin only; the websocket stays open for output and the exit code.
  Error Close() override {
    auto n = close_.Write({});
    return n.ok() ? Error() : n.error();
  }

 private:
  proto::MessageWriter send() {
    return [this](std::string_view msg) {
      return conn_.Write(ctx_, websocket::MessageType::kBinary, msg);
    };
  }
  static std::string header(std::string_view type) {
    auto h = platform::json::Marshal(proto::Header{std::string(type)});
    return h.ok() ? std::move(h).value() : std::string();
  }

  websocket::Conn conn_;
  Context ctx_;
  proto::headerWriter stdin_;
  proto::headerWriter close_;
};

class remoteProcess : public Process {
 public:
  remoteProcess(const Context& ctx, Command cmd, websocket::Conn conn, int64_t pid)
      : cmd_(std::move(cmd)),
        conn_(std::move(conn)),
        pid_(pid),
        done_(1),
        stdoutReader_(stdout_),
        stderrReader_(stderr_) {
    auto [child, cancel] = platform::context::WithCancel(ctx);
    ctx_ = child;
    cancel_ = cancel;
    if (cmd_.Stdin) {
      stdin_ = std::make_unique<remoteStdin>(conn_, ctx_);
    } else {
      stdin_ = std::make_unique<disabledStdinWriter>();
    }
    reader_ = std::jthread([this] { listen(); });
  }

  // Stops the reader, which closes the socket, and joins it.
  ~remoteProcess() override {
    // The join happens in the destructor of reader_, after this body, so whatever makes listen
    // return has to be done here.
    cancel_();
    stdout_.CloseRead();
    stderr_.CloseRead();
  }

  Error Close() override {
    std::vector<std::string> failed;
    if (Error err = conn_.Close(websocket::StatusNormalClosure, ""); !err.ok())
      failed.push_back(err.text());
    stderr_.CloseWrite();
    stdout_.CloseWrite();
    if (failed.empty()) return {};
    std::string text = failed[0];
    for (size_t i = 1; i < failed.size(); i++) text += ", " + failed[i];
    return errors::New(text);
  }

  int64_t Pid() const override { return pid_; }

  Error Resize(const Context& ctx, uint16_t rows, uint16_t cols) override {
    auto msg = platform::json::Marshal(
        proto::ClientResizeHeader{std::string(proto::TypeResize), rows, cols});
    if (!msg.ok()) return msg.error();
    return conn_.Write(ctx, websocket::MessageType::kBinary, *msg);
  }

  Reader& Stderr() override { return stderrReader_; }
  WriteCloser& Stdin() override { return *stdin_; }
  Reader& Stdout() override { return stdoutReader_; }

  Error Wait() override {
    auto v = done_.Recv(ctx_);
    if (v) return *v;
    if (!done_.Closed()) return ctx_.Err();
    // The reader ended while the context did: what it left is the outcome.
    auto late = done_.Recv();
    return late ? *late : Error{};
  }

 private:
  void listen() {
    std::optional<int64_t> exitCode;
    Error failure = readOutput(exitCode);
    if (exitCode) {
      if (*exitCode != 0)
        (void)done_.Send(Context(), errors::Make<ExitError>(static_cast<int>(*exitCode)));
    } else if (!failure.ok()) {
      (void)done_.Send(Context(), failure);
    }
    done_.Close();
    (void)conn_.Close(websocket::StatusNormalClosure, "normal closure");
  }

  // Hands output to the pipes until the exit code arrives or a read or a
  // pipe fails; always ends both pipes.
  Error readOutput(std::optional<int64_t>& exitCode) {
    Error failure;
    while (!ctx_.Done()) {
      auto m = conn_.Read(ctx_);
      if (!m.ok()) {
        // A read cut short by the context's end reports the context's error.
        failure = ctx_.Done() ? ctx_.Err() : m.error();
        break;
      }
      using Kind = proto::ServerMessage::Kind;
      proto::ServerMessage msg = proto::ReadServerMessage(m->data);
      if (msg.kind == Kind::kStderr || msg.kind == Kind::kStdout) {
        pipe& out = msg.kind == Kind::kStderr ? stderr_ : stdout_;
        if (msg.body && !msg.body->empty()) {
          if (Error err = out.Write(ctx_, *msg.body); !err.ok()) {
            failure = err;
            break;
          }
        }
      } else if (msg.kind == Kind::kExitCode) {
        exitCode = msg.exit_code;
        break;
      }
    }
    if (failure.ok() && !exitCode && ctx_.Done()) failure = ctx_.Err();
    stderr_.CloseWrite();
    stdout_.CloseWrite();
    return failure;
  }

  Context ctx_;
  platform::context::CancelFunc cancel_;
  Command cmd_;
  websocket::Conn conn_;
  int64_t pid_;
  platform::sync::Channel<Error> done_;
  std::unique_ptr<WriteCloser> stdin_;
  pipe stdout_;
  pipe stderr_;
  pipeReader stdoutReader_;
  pipeReader stderrReader_;
  std::jthread reader_;  // last: joined before the rest is destroyed
};

class remoteExec : public Execer {
 public:
  explicit remoteExec(websocket::Conn conn) : conn_(std::move(conn)) {
    conn_.SetReadLimit(proto::maxMessageSize);
  }

  Result<std::unique_ptr<Process>> Start(const Context& ctx, const Command& cmd) override {
    auto start = platform::json::Marshal(
        proto::ClientStartHeader{std::string(proto::TypeStart), mapToProtoCmd(cmd)});
    if (!start.ok()) return start.error();
    if (Error err = conn_.Write(ctx, websocket::MessageType::kBinary, *start); !err.ok())
      return err;
    auto m = conn_.Read(ctx);
    if (!m.ok()) return errors::Wrap(m.error(), "read pid message");
    proto::ServerPidHeader pid;
    if (Error err = platform::json::Unmarshal(m->data, pid); !err.ok()) {
      return errors::Wrap(err, "failed to parse pid message");
    }
    return std::unique_ptr<Process>(std::make_unique<remoteProcess>(ctx, cmd, conn_, pid.pid));
  }

 private:
  websocket::Conn conn_;
};

}  // namespace

std::unique_ptr<Execer> RemoteExecer(websocket::Conn conn) {
  return std::make_unique<remoteExec>(std::move(conn));
}

}  // namespace jovix::wsep
