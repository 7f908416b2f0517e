#include "service/cli/cmd/bootstrap.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "platform/fsutil/fsutil.h"
#include "platform/process/process.h"
#include "platform/text/bytes.h"
#include "platform/text/duration.h"
#include "service/cli/bootstrap/bootstrap.h"
#include "service/cli/clog/clog.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/root.h"

namespace jovix::cmd {

namespace errors = platform::errors;
namespace process = platform::process;
using platform::cli::ArgList;
using platform::cli::Command;
using namespace std::chrono_literals;

namespace {

constexpr int kIDEPort = 13337;

std::string joinPath(const std::string& dir, const std::string& rel) {
  return platform::fsutil::Join(dir, rel);
}

// Reads the child's combined output until the child ends (a daemon's own
// children may keep the stream open) or ctx ends, then reaps it. The child
// leads a group of its own: when ctx ends, or when it fails, what it started
// (the IDE server, tee under sh -c) is killed with it. After a success its
// children stay, as a daemon that forks into the background means them to.
Result<process::ExitStatus> runCollecting(const Context& ctx, const std::vector<std::string>& argv,
                                          std::string& output) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return errors::New(fmt::format("pipe: {}", std::strerror(errno)));
  process::Fd readEnd(fds[0]), writeEnd(fds[1]);
  process::Options opts;
  opts.argv = argv;
  opts.in = process::Stdio::Null();
  opts.out = process::Stdio::Use(writeEnd.get());
  opts.err = process::Stdio::Use(writeEnd.get());
  opts.new_group = true;
  auto proc = process::Process::Start(opts);
  writeEnd.reset();
  if (!proc.ok()) return proc.error();

  process::Fd exited(static_cast<int>(::syscall(SYS_pidfd_open, proc->Pid(), 0)));
  process::Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  bool ended = false;
  {
    auto reg = ctx.OnDone([fd = wake.get()] {
      uint64_t one = 1;
      (void)!::write(fd, &one, sizeof one);
    });
    char buf[8192];
    bool open = true;
    // Without a pidfd the end of the stream stands for the end of the child.
    while (open || (exited && !ended)) {
      pollfd pfds[3] = {{wake.get(), POLLIN, 0},
                        {exited.get(), POLLIN, 0},
                        {open ? readEnd.get() : -1, POLLIN, 0}};
      int n = ::poll(pfds, 3, -1);
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (pfds[0].revents) {
        (void)proc->KillGroup(SIGKILL);
        break;
      }
      if (pfds[2].revents) {
        ssize_t got = ::read(readEnd.get(), buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
          open = false;
          continue;
        }
        output.append(buf, static_cast<size_t>(got));
        continue;
      }
      if (exited && pfds[1].revents) {
        // Take what is already written, without waiting for others holding
        // the stream.
        while (open) {
          pollfd p{readEnd.get(), POLLIN, 0};
          if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
          ssize_t got = ::read(readEnd.get(), buf, sizeof buf);
          if (got <= 0) break;
          output.append(buf, static_cast<size_t>(got));
        }
        open = false;
        ended = true;
      }
    }
  }
  if (ended) {
    // Still unreaped, so its group id is still its own.
    siginfo_t info{};
    int rc;
    while ((rc = ::waitid(P_PID, static_cast<id_t>(proc->Pid()), &info, WEXITED | WNOWAIT)) != 0 &&
           errno == EINTR) {
    }
    if (rc == 0 && !(info.si_code == CLD_EXITED && info.si_status == 0)) {
      (void)proc->KillGroup(SIGKILL);
    }
  }
  return proc->Wait(ctx);
}

std::string trimTrailingNewlines(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

}  // namespace

Error runBootstrap(const Context& ctx, const BootstrapOptions& o, const Factory& f,
                   const IOStreams&) {
  const std::string& dir = o.dir;
  if (dir.empty())
    return clog::Error("Must include tavpack location", clog::Tipf("Use --dir=LOCATION"));

  auto facade = f.Client(ctx, false);
  if (!facade.ok()) return facade.error();

  bootstrap::PullOptions opts;
  if (o.verbose) opts.ReportProgress = reportProgress;
  if (Error err = bootstrap::PullTavpack(ctx, *(*facade)->Legacy(), dir, opts); !err.ok()) {
    return clog::Error("Failed to pull tavpack", err.text());
  }
  if (o.assetsOnly) return {};

  std::string initPath = joinPath(dir, "init");
  std::string cliDir = joinPath(dir, "jovix-cli");
  std::string jovixPath = joinPath(cliDir, "jovix");
  std::string tavrunPath = joinPath(dir, "tavrun");
  std::string idePath = joinPath(dir, "plexide/bin/plexide");
  std::string pluginPath = joinPath(dir, "orvane-multi-editor-plugin");

  // One slot per daemon, so no launch ever waits to report.
  platform::sync::Channel<Error> errs(3);
  std::vector<std::jthread> tasks;
  auto [daemonCtx, cancelDaemons] = platform::context::WithCancel(ctx);
  // Cancelled (killing what still runs) before the tasks are joined.
  platform::context::ScopedCancel stopDaemons(cancelDaemons);

  if (!o.skipSSH) {
    // It runs to its end before any daemon starts, so its one failure is
    // read from a queue of its own.
    platform::sync::Channel<Error> sshErrs(1);
    launchDaemon(daemonCtx, "ssh-agent", sshErrs, "sh",
                 {"-c", "rm $SSH_AUTH_SOCK || true && ssh-agent -a $SSH_AUTH_SOCK || true"});
    sshErrs.Close();
    if (auto err = sshErrs.Recv()) {
      cancelDaemons();
      return *err;
    }
  }

  std::vector<std::string> initArgs = {initPath, "-s", "--"};
  auto under = [&](std::vector<std::string> rest) {
    std::vector<std::string> args = initArgs;
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
  };
  std::string tavrunLine = fmt::format(
      "PATH=\"$PATH:{}\" \"{}\" run --log-file=\"/tmp/tavrun.log\"", cliDir, tavrunPath);
  std::string ideArgs = fmt::format(
      "--log debug --disable-telemetry --disable-update-check --host 0.0.0.0 --port {} --auth none",
      kIDEPort);
  std::string ideLine =
      fmt::format("PX_PLUGIN=\"{}\" PATH=\"$PATH:{}\" \"{}\" {} 2>&1 | tee /tmp/.plexide.log",
                  pluginPath, cliDir, idePath, ideArgs);
  struct daemon {
    std::string label;
    std::vector<std::string> args;
  };
  std::vector<daemon> daemons = {
      {"Jovix agent", under({jovixPath, "agent", "start", "--log-file", "/tmp/jovix-agent.log"})},
      {"Tavrun", under({"sh", "-c", tavrunLine})},
      {"Jovix-server", under({"sh", "-c", ideLine})},
  };
  for (auto& d : daemons) {
    tasks.emplace_back(
        [&errs, dctx = daemonCtx, d] { launchDaemon(dctx, d.label, errs, "nohup", d.args); });
  }

  auto first = errs.Recv(ctx);
  if (!first) {
    cancelDaemons();
    return {};
  }
  auto [limit, cancelLimit] = platform::context::WithTimeout(ctx, 1s);
  platform::context::ScopedCancel stopLimit(cancelLimit);
  clog::Log(*first);
  while (auto more = errs.Recv(limit)) clog::Log(*more);
  cancelDaemons();
  return clog::Error("Failed to launch daemons");
}

std::unique_ptr<Command> bootstrapCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "bootstrap";
  c->Hidden = true;
  c->Short =
      "Downloads tavpack to the assets directory and launches all required daemons for running a "
      "workspace.";
  c->Long =
      "Will pull tavpack from the jovixd deployment and install them to the directory specified. "
      "Then start all "
      "required daemons for a running workspace. This includes the networking agent, tavrun, ssh "
      "agent, and plexide.";
  auto o = std::make_shared<BootstrapOptions>();
  c->Run = bindRun(o, mk, runBootstrap,
                   [](BootstrapOptions& o, const ArgList&) { o.verbose = verbose; });
  c->Flags().String(&o->dir, "dir", "", "", "location where tavpack were extracted");
  c->Flags().Bool(&o->assetsOnly, "assets-only", "", false,
                  "indicate to just download assets and do not run daemons");
  c->Flags().Bool(&o->skipSSH, "skip-ssh", "", false,
                  "skips attempting to launch ssh-agent daemon");
  (void)c->Flags().MarkHidden("skip-ssh");
  (void)c->MarkFlagRequired("dir");
  return c;
}

void launchDaemon(const Context& ctx, const std::string& label,
                  platform::sync::Channel<Error>& errs, const std::string& program,
                  const std::vector<std::string>& args) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string output;
  auto status = runCollecting(ctx, argv, output);
  Error failure = status.ok() ? process::StatusError(*status) : status.error();
  if (failure.ok()) return;
  (void)errs.Send(Context(), clog::Error(fmt::format("Launch {}", label), failure.text(), "",
                                         trimTrailingNewlines(std::move(output))));
}

std::string progressLine(const xio::CountProgress& p, int64_t total) {
  auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(p.Elapsed);
  std::string elapsedText =
      platform::text::DurationString(std::chrono::nanoseconds(elapsed).count());
  std::string rate =
      platform::text::Bytes(static_cast<uint64_t>(p.BytesPerSecond > 0 ? p.BytesPerSecond : 0));
  std::string read = platform::text::Bytes(static_cast<uint64_t>(p.BytesRead));
  if (total < 0) {
    return fmt::format("{:>5} elapsed: {} of extraction complete (size unknown) at {}/s",
                       elapsedText, read, rate);
  }
  return fmt::format(
      "{:>5} elapsed: {:6.2f}% of extraction complete ({}/{}) at {}/s, estimated time left {}",
      elapsedText, p.Percent, read, platform::text::Bytes(static_cast<uint64_t>(total)), rate,
      platform::text::DurationString(p.EstimatedRemaining.count()));
}

void reportProgress(const Context& ctx, const xio::CountReader& r,
                    xio::CountReader::Clock::time_point start, int64_t total) {
  auto next = xio::CountReader::Clock::now() + 2s;
  for (;;) {
    if (ctx.WaitFor(next - xio::CountReader::Clock::now())) return;
    next += 2s;
    auto p = r.Progress(start, xio::CountReader::Clock::now(), total);
    clog::LogInfo(progressLine(p, total));
  }
}

}  // namespace jovix::cmd
