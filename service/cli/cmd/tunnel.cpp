#include "service/cli/cmd/tunnel.h"

#include <fmt/format.h>

#include <cstdlib>
#include <thread>

#include "lib/xcli/xcli.h"
#include "lib/xio/xio.h"
#include "pkg/jovixsdk/legacy/client.h"
#include "pkg/jovixsdk/legacy/records_users.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "pkg/wsnet/dial.h"
#include "pkg/wsnet/signal.h"
#include "platform/cli/args.h"
#include "platform/json/record.h"
#include "platform/sync/task_group.h"
#include "platform/text/quote.h"
#include "service/cli/clog/message.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/lookups.h"
#include "service/cli/cmd/root.h"
#include "slog/slog.h"
#include "slog/sloggers/sloghuman/sloghuman.h"

namespace jovix::cmd {

namespace errors = platform::errors;
namespace pctx = platform::context;
namespace webrtc = platform::webrtc;
using platform::cli::ArgList;
using platform::cli::Command;
using platform::sync::TaskGroup;

namespace {

using namespace std::chrono_literals;

// The port proxyCommand puts in ProxyCommand lines; runTunnel uses it to tell when a stopped
// workspace has to be reported over SSH.
constexpr uint16_t kSSHPort = 12213;
// The task waits before it updates, so a tunnel that ends within its first minute sends no update.
constexpr auto kLastConnectionPeriod = 60s;
// Given to deadlineConn, which counts it afresh from the start of each Read on the local side.
constexpr auto kUDPIdle = std::chrono::minutes(5);

struct tunneler {
  slog::Logger log;
  platform::url::URL brokerAddr;
  std::string token;
  legacy::Workspace workspace;
  std::vector<webrtc::IceServer> iceServers;
  std::string proto;  // "tcp" or "udp"
  uint16_t remotePort = 0;
  uint16_t localPort = 0;
  bool stdio = false;

  Error start(const Context& ctx, const Factory& f, TaskGroup& tasks);
  Error proxyTCP(const Context& ctx, wsnet::Dialer& dialer, TaskGroup& tasks);
  Error proxyUDP(const Context& ctx, wsnet::Dialer& dialer, TaskGroup& tasks);
};

Error tunneler::start(const Context& ctx, const Factory& f, TaskGroup& tasks) {
  log.Debug(ctx, "Connecting to workspace...");
  slog::Logger dialLog = log.Named("wsnet");
  std::string broker = wsnet::ConnectEndpoint(brokerAddr, workspace.id, token);
  wsnet::DialOptions opts;
  opts.Log = dialLog;
  opts.ICEServers = iceServers;
  opts.TURNProxyAuthToken = token;
  opts.TURNRemoteProxyURL = brokerAddr;
  opts.TURNLocalProxyURL = brokerAddr;
  auto dialer = wsnet::DialWebsocket(ctx, broker, opts);
  if (!dialer.ok()) return errors::Wrap(dialer.error(), "creating workspace dialer");

  auto probe = (*dialer)->DialContext(ctx, proto, fmt::format("localhost:{}", remotePort));
  if (!probe.ok()) return errors::Wrap(probe.error(), "dial context");
  log.Debug(ctx, "Connected to workspace!");

  auto facade = f.Client(ctx, false);
  if (!facade.ok()) return errors::Wrap(facade.error(), "getting jovix client");
  std::shared_ptr<legacy::Client> client = (*facade)->Legacy();
  std::string workspaceID = workspace.id;
  tasks.Go([ctx, client, workspaceID] {
    // Failures are of no consequence: the next tick tries again.
    while (!ctx.WaitFor(kLastConnectionPeriod))
      (void)client->UpdateLastConnectionAt(ctx, workspaceID);
  });

  if (stdio) {
    std::shared_ptr<wsnet::dataChannelConn> conn = std::move(*probe);
    stdioConn io;
    std::jthread in([&] {
      // The end of standard input leaves the stream open.
      (void)xio::Copy(*conn, io);
    });
    Error err = xio::Copy(io, *conn);
    io.StopReading();
    (void)conn->Close();
    in.join();
    if (!err.ok()) return errors::Wrap(err, "copy");
    return {};
  }

  (void)(*probe)->Close();
  Error err;
  if (proto == "tcp") {
    err = proxyTCP(ctx, **dialer, tasks);
  } else if (proto == "udp") {
    err = proxyUDP(ctx, **dialer, tasks);
  } else {
    return errors::New(fmt::format("unknown protocol {}", platform::text::Quote(proto)));
  }
  if (!err.ok())
    return errors::Wrap(err, fmt::format("proxy connections {}", platform::text::Quote(proto)));
  return {};
}

Error tunneler::proxyTCP(const Context& ctx, wsnet::Dialer& dialer, TaskGroup& tasks) {
  auto l = tcpListener::Listen(localPort);
  if (!l.ok()) return errors::Wrap(l.error(), "listen");
  for (;;) {
    auto local = (*l)->Accept();
    if (!local.ok()) return errors::Wrap(local.error(), "accept");
    auto remote = dialer.DialContext(ctx, "tcp", fmt::format("localhost:{}", remotePort));
    if (!remote.ok()) return remote.error();
    std::shared_ptr<socketConn> a = std::move(*local);
    std::shared_ptr<wsnet::dataChannelConn> b = std::move(*remote);
    tasks.Go([ctx, a, b] { xio::Bicopy(ctx, *a, *b); });
  }
}

Error tunneler::proxyUDP(const Context& ctx, wsnet::Dialer& dialer, TaskGroup& tasks) {
  auto l = udpListener::Listen(localPort);
  if (!l.ok()) return errors::Wrap(l.error(), fmt::format("listen udp: 127.0.0.1:{}", localPort));
  std::shared_ptr<udpListener> listener = *l;
  struct Closer {
    std::shared_ptr<udpListener> l;
    ~Closer() { l->Close(); }
  } closer{listener};
  for (;;) {
    auto local = listener->Accept();
    if (!local.ok()) return errors::Wrap(local.error(), "accept listener connection");
    auto remote = dialer.DialContext(ctx, "udp", fmt::format("127.0.0.1:{}", remotePort));
    if (!remote.ok())
      return errors::Wrap(remote.error(),
                          fmt::format("dial 127.0.0.1:{} in workspace", remotePort));
    auto a = std::make_shared<deadlineConn>(*local, kUDPIdle);
    std::shared_ptr<wsnet::dataChannelConn> b = std::move(*remote);
    tasks.Go([ctx, a, b] { xio::Bicopy(ctx, *b, *a); });
  }
}

}  // namespace

Error runTunnel(const Context&, const TunnelOptions& o, const Factory& f, const IOStreams&) {
  // The tunnel runs under a context of its own, not the command's; it ends
  // only when the run returns, so that every task is joined.
  auto [ctx, cancel] = pctx::WithCancel(pctx::Background());
  // Its threads are joined when the run ends, after its context has been
  // cancelled (which closes what they copy).
  TaskGroup tasks;
  struct Stop {
    pctx::CancelFunc cancel;
    TaskGroup& tasks;
    ~Stop() {
      cancel();
      (void)tasks.Wait();
    }
  } stop{cancel, tasks};

  slog::Logger log = slog::Make(sloghuman::Sink(sloghuman::Stderr()));
  if (o.verbose) {
    log = log.Leveled(slog::LevelDebug);
    log.Info(ctx, "debug logging enabled");
  }

  auto remotePort = parsePortArg(o.remotePort);
  if (!remotePort.ok()) return errors::Wrap(remotePort.error(), "parse remote port");
  bool stdio = o.localPort == "stdio";
  uint16_t localPort = 0;
  if (!stdio) {
    auto p = parsePortArg(o.localPort);
    if (!p.ok()) return errors::Wrap(p.error(), "parse local port");
    localPort = *p;
  }

  auto facade = f.Client(ctx, false);
  if (!facade.ok()) return errors::Wrap(facade.error(), "getting jovix client");
  std::shared_ptr<legacy::Client> client = (*facade)->Legacy();
  platform::url::URL baseURL = client->BaseURL();

  auto ws = findWorkspace(ctx, *client, o.workspace, "me");
  if (!ws.ok()) return errors::Wrap(ws.error(), "get workspaces");

  if (ws->latest_stat.container_status != "ON") {
    clog::ForceColor();
    clog::CLIMessage msg{
        "error",
        31,
        "workspace not available",
        {fmt::format("current status: {}", platform::text::Quote(ws->latest_stat.container_status)),
         "",
         clog::Tipf("use \"jovix workspaces rebuild {}\" to rebuild this workspace", ws->name)}};
    if (*remotePort != kSSHPort) {
      return errors::Make<clog::CLIError>(msg, errors::New("workspace not available"));
    }
    auto key = client->SSHKey(ctx);
    if (!key.ok()) return errors::Wrap(key.error(), "get ssh key");
    stdioConn io;
    return discardSSHConnection(io, key->private_key, msg.String());
  }

  auto servers = getICEServers(ctx, *client);
  if (!servers.ok()) return errors::Wrap(servers.error(), "get ICE servers");
  log.Debug(ctx, "got ICE servers", slog::Field("ice", wsnet::maskedICEServers(*servers)));

  tunneler t{log,       baseURL, client->Token(), *ws, *servers, o.udp ? "udp" : "tcp", *remotePort,
             localPort, stdio};
  if (Error err = t.start(ctx, f, tasks); !err.ok()) return errors::Wrap(err, "running tunnel");
  return {};
}

Result<uint16_t> parsePortArg(std::string_view s) {
  auto fail = [&](const char* why) {
    return errors::New(
        fmt::format("strconv.ParseUint: parsing {}: {}", platform::text::Quote(s), why));
  };
  if (s.empty()) return fail("invalid syntax");
  uint64_t v = 0;
  bool range = false;
  for (char c : s) {
    if (c < '0' || c > '9') return fail("invalid syntax");
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > 65535) range = true;
    if (range) v = 65536;
  }
  if (range) return fail("value out of range");
  return static_cast<uint16_t>(v);
}

std::vector<webrtc::IceServer> stunOnly(const std::vector<webrtc::IceServer>& servers) {
  std::vector<webrtc::IceServer> out;
  for (const auto& s : servers) {
    for (const auto& u : s.urls) {
      // A prefix test, so "stuns:" does not match. A server with "turn:a" and "stun:b" is kept
      // with both URLs, and the break keeps a second "stun:" URL from adding it twice.
      if (u.rfind("stun:", 0) == 0) {
        out.push_back(s);
        break;
      }
    }
  }
  return out;
}

Result<std::vector<webrtc::IceServer>> getICEServers(const Context& ctx,
                                                     const legacy::Client& client) {
  auto raw = client.ICEServers(ctx);
  if (!raw.ok()) return raw.error();
  std::vector<webrtc::IceServer> servers;
  for (const auto& r : *raw) {
    webrtc::IceServer s;
    if (Error err = platform::json::Unmarshal(r.text, s); !err.ok())
      return errors::Wrap(err, "decode ICE server");
    servers.push_back(std::move(s));
  }
  const char* force = std::getenv("JOVIX_FORCE_STUN");
  if (force == nullptr || *force == '\0') return servers;
  return stunOnly(servers);
}

std::unique_ptr<Command> tunnelCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "tunnel [workspace_name] [workspace_port] [localhost_port]";
  c->Short = "proxies a port on the workspace to localhost";
  c->Long = "proxies a port on the workspace to localhost";
  c->Example =
      "# run a tcp tunnel from the workspace on port 3000 to localhost:3000\n\njovix tunnel my-dev "
      "3000 3000";
  c->Args = xcli::ExactArgs(3);
  auto o = std::make_shared<TunnelOptions>();
  c->Run = bindRun(o, mk, runTunnel, [](TunnelOptions& o, const ArgList& args) {
    o.workspace = args[0];
    o.remotePort = args[1];
    o.localPort = args[2];
    o.verbose = verbose;
  });
  c->Flags().Bool(&o->udp, "udp", "", false, "tunnel over UDP instead of TCP");
  (void)c->Flags().MarkHidden("udp");
  return c;
}

}  // namespace jovix::cmd
