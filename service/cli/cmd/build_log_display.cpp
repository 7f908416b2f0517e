#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "pkg/jovixsdk/legacy/build_log.h"
#include "platform/term/spinner.h"
#include "platform/text/control.h"
#include "service/cli/clog/color.h"
#include "service/cli/clog/message.h"
#include "service/cli/cmd/root.h"
#include "service/cli/cmd/workspaces.h"

namespace jovix::cmd {

namespace errors = platform::errors;

namespace {

constexpr int kWhite = 37;
constexpr int kRed = 31;

// write may take just a part, so the rest is offered again. Errors other than an interrupt are
// dropped, so a closed output does not break off the following of the build.
void writeStdout(std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    s.remove_prefix(static_cast<size_t>(n));
  }
}

// "<local time, whole seconds> <msg>", one line: the message is the
// deployment's, so its control characters (line feeds too, which would break
// the spinner's redraw) are shown escaped.
std::string displayLine(const legacy::BuildLog& entry) {
  auto t = entry.time.Add(-static_cast<int64_t>(entry.time.Nanosecond())).Local();
  return fmt::format("{} {}", t.FormatRFC3339(), platform::text::EscapeControls(entry.msg));
}

// The console form: one current spinner at most.
class SpinnerLines {
 public:
  // Settles the spinner on whichever path the function returns.
  ~SpinnerLines() { finish(); }

  // A new stage means that the one before it is through, so finish leaves that line with its check
  // mark.
  void stage(const std::string& line) {
    finish();
    start(fmt::format("  -- {}", line), fmt::format("{} -- {}", "✅", line));
    stageCurrent_ = true;
  }

  // The log broke off: a stage still running is not known to have finished,
  // so its line keeps no check mark.
  void interrupt() {
    // An error line has stageCurrent_ false and keeps its cross.
    if (current_ && stageCurrent_) {
      std::string suffix = current_->Suffix();
      if (suffix.rfind("  ", 0) == 0) suffix.erase(0, 2);
      current_->SetFinalMessage(suffix);
    }
    finish();
  }

  // Marks the running stage as failed: "  -- Build" loses its two leading spaces and ends as "❌ --
  // Build". The error then gets a red line of its own.
  void error(const std::string& line) {
    if (current_) {
      std::string suffix = current_->Suffix();
      if (suffix.rfind("  ", 0) == 0) suffix.erase(0, 2);
      current_->SetFinalMessage("❌ " + suffix);
    }
    finish();
    start(clog::Colorize(fmt::format("  -- {}", line), kRed),
          clog::Colorize(fmt::format("{} -- {}", "❌", line), kRed));
  }

  // Stops the current spinner, leaving its final message on its line.
  void finish() {
    // Does nothing without a spinner, so the destructor may call it again after outcome or
    // interrupt.
    if (!current_) return;
    current_->Stop();
    current_.reset();
    stageCurrent_ = false;
    writeStdout("\n");
  }

 private:
  void start(std::string suffix, std::string final) {
    platform::term::SpinnerOptions o;
    o.paintFrame = [](std::string_view f) { return clog::Colorize(f, kWhite); };
    current_ = std::make_unique<platform::term::Spinner>(std::move(o));
    current_->SetSuffix(std::move(suffix));
    current_->SetFinalMessage(std::move(final));
    current_->Start();
  }

  std::unique_ptr<platform::term::Spinner> current_;
  // True only while current_ holds a stage; finish clears both together.
  bool stageCurrent_ = false;
};

}  // namespace

Error trailBuildLogs(const Context& ctx, const legacy::Client& client,
                     std::string_view workspaceID) {
  const bool console = showInteractiveOutput;
  auto follower = client.FollowWorkspaceBuildLog(ctx, workspaceID);
  if (!follower.ok()) return follower.error();

  SpinnerLines spinners;
  // The last error entry: a build that reported one has failed, however the
  // log ends afterwards.
  std::optional<std::string> failure;
  auto outcome = [&]() -> Error {
    spinners.finish();
    if (failure) return clog::Fatal("workspace build failed", clog::Causef("{}", *failure));
    return {};
  };

  for (;;) {
    auto msg = (*follower)->Recv(ctx);
    if (!msg) {
      if (ctx.Done()) {
        spinners.interrupt();
        return ctx.Err();
      }
      return outcome();
    }
    if (!msg->Err.ok()) {
      spinners.interrupt();
      return msg->Err;
    }
    const std::string& type = msg->type;
    if (type == "start" || type == "substage") continue;
    std::string line = displayLine(*msg);
    if (type == "stage") {
      if (console) {
        spinners.stage(line);
      } else {
        writeStdout(line + "\n");
      }
    } else if (type == "error") {
      failure = msg->msg;
      if (console) {
        spinners.error(line);
      } else {
        writeStdout(line + "\n");
      }
    } else if (type == "done") {
      return outcome();
    } else {
      spinners.interrupt();
      return errors::New(fmt::format("unknown buildlog type: {}", type));
    }
  }
}

}  // namespace jovix::cmd
