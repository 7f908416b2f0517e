#include "service/cli/cmd/agent.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pkg/wsnet/listen.h"
#include "pkg/wsnet/signal.h"
#include "platform/cli/args.h"
#include "platform/url/url.h"
#include "service/cli/cmd/session.h"
#include "slog/slog.h"
#include "slog/sloggers/sloghuman/sloghuman.h"

namespace jovix::cmd {

namespace errors = platform::errors;
using platform::cli::ArgList;
using platform::cli::Command;

namespace {

// The write end of the pipe the signal handler wakes the agent through.
std::atomic<int> signalWake{-1};

// Runs in signal context, so it keeps to an atomic load and write(), and puts errno back for
// whatever code was interrupted.
void OnStopSignal(int) {
  int saved = errno;
  int fd = signalWake.load();
  if (fd >= 0) {
    char b = 's';
    (void)!::write(fd, &b, 1);
  }
  errno = saved;
}

// Blocks until SIGINT or SIGTERM arrives, then restores their handling.
void waitForStopSignal() {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) {
    ::pause();
    return;
  }
  signalWake.store(p[1]);
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  struct sigaction oldInt {
  }, oldTerm{};
  ::sigaction(SIGINT, &sa, &oldInt);
  ::sigaction(SIGTERM, &sa, &oldTerm);
  while (true) {
    pollfd pf{p[0], POLLIN, 0};
    int n = ::poll(&pf, 1, -1);
    if (n > 0) break;
    if (n < 0 && errno != EINTR) break;
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGTERM, &oldTerm, nullptr);
  signalWake.store(-1);
  ::close(p[0]);
  ::close(p[1]);
}

std::string lowerFirst(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

}  // namespace

Error runAgentStart(const Context& ctx, const AgentStartOptions& o, const Factory& f,
                    const IOStreams&) {
  slog::Logger log = slog::Make(sloghuman::Sink(sloghuman::Stderr())).Leveled(slog::LevelDebug);

  const std::string& logFile = o.logFile;
  if (!logFile.empty()) {
    int fd = ::open(logFile.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      Error err = errors::New("open " + logFile + ": " + lowerFirst(std::strerror(errno)));
      log.Warn(ctx, "failed to open log file", slog::Error(err));
    } else {
      log = slog::Make(sloghuman::Sink(sloghuman::Stderr()),
                       sloghuman::Sink(sloghuman::FileDestination(fd, logFile)))
                .Leveled(slog::LevelDebug);
    }
  }

  std::string rawURL;
  if (const char* v = std::getenv("JOVIX_AGENT_URL")) {
    rawURL = v;
  } else {
    auto configured = f.URL();
    if (!configured.ok()) {
      return errors::New(
          "must login, pass --jovix-url flag, set JOVIX_AGENT_URL or the JOVIX_URL env variable");
    }
    rawURL = *configured;
  }
  auto u = platform::url::Parse(rawURL);
  if (!u.ok()) return errors::Wrap(u.error(), "parse url");

  std::string token = o.token;
  if (token.empty()) {
    const char* v = std::getenv("JOVIX_AGENT_TOKEN");
    if (v == nullptr)
      return errors::New("must pass --token or set the JOVIX_AGENT_TOKEN env variable");
    token = v;
  }

  log.Info(ctx, "starting wsnet listener", slog::Field("jovix_access_url", u->String()));
  std::string broker = wsnet::ListenEndpoint(*u, token);
  auto l = wsnet::Listen(ctx, broker, token, log);
  if (!l.ok()) return errors::Wrap(l.error(), "listen");

  waitForStopSignal();

  log.Info(ctx, "closing wsnet listener");
  if (Error err = (*l)->Close(); !err.ok()) log.Error(ctx, "close listener", slog::Error(err));
  return {};
}

std::unique_ptr<Command> startCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "start --jovix-url=<jovix_url> --token=<token> --log-file=<path>";
  c->Short = "starts the jovix agent";
  c->Long = "starts the jovix agent";
  c->Example =
      "# start the agent and use JOVIX_URL and JOVIX_AGENT_TOKEN env vars\n"
      "jovix agent start\n"
      "\n"
      "# start the agent and connect with a specified url and agent token\n"
      "jovix agent start --jovix-url https://my-jovix.domain.com --token agent-token\n"
      "\n"
      "# start the agent and write a copy of the log to /tmp/jovix-agent.log\n"
      "# if the file already exists, it will be truncated\n"
      "jovix agent start --log-file=/tmp/jovix-agent.log\n";
  c->Args = platform::cli::ArbitraryArgs;
  auto o = std::make_shared<AgentStartOptions>();
  c->Flags().String(&o->token, "token", "", "", "jovix agent token");
  c->Flags().String(&o->logFile, "log-file", "", "", "write a copy of logs to file");
  c->Run = bindRun(o, mk, runAgentStart);
  return c;
}

std::unique_ptr<Command> agentCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "agent";
  c->Short = "Run the workspace agent";
  c->Long = "Connect to Jovix and start running a p2p agent";
  c->Hidden = true;
  c->AddCommand(startCmd(mk));
  return c;
}

}  // namespace jovix::cmd
