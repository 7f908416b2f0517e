/*
 * Connects to a workspace over WebRTC and times one probe per tick. The run function resolves the
 * workspace, checks the schemes and drives the loop; a pinger object carries the connection from
 * one probe to the next. A probe without a connection first lists and filters the ICE servers,
 * checks the workspace's status and dials. Failures worth retrying are printed and reported as
 * success so that the loop goes on, while a returned error ends the command.
 */
#include "service/cli/cmd/workspaces_ping.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>

#include "lib/xcli/xcli.h"
#include "pkg/jovixsdk/legacy/client.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "pkg/wsnet/dial.h"
#include "pkg/wsnet/ice_url.h"
#include "pkg/wsnet/signal.h"
#include "pkg/wsnet/turn_proxy.h"
#include "platform/cli/args.h"
#include "platform/json/record.h"
#include "platform/text/control.h"
#include "platform/text/quote.h"
#include "service/cli/clog/color.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/lookups.h"

namespace jovix::cmd {

namespace errors = platform::errors;
namespace pctx = platform::context;
namespace webrtc = platform::webrtc;
using platform::cli::ArgList;
using platform::cli::Command;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Bounds one whole call of ping: when a connection has to be made, listing servers, dialing and
// the probe itself share these 15 seconds.
constexpr auto kProbeLimit = 15s;
constexpr const char* kDashes = "\u2014\u2014";

// The spellings must match those runWorkspacesPing accepts, since selectICEServers looks the
// result up in that set. The empty fallback is never in a set validated there.
std::string schemeName(wsnet::ICEScheme s) {
  switch (s) {
    case wsnet::ICEScheme::kStun: return "stun";
    case wsnet::ICEScheme::kStuns: return "stuns";
    case wsnet::ICEScheme::kTurn: return "turn";
    case wsnet::ICEScheme::kTurns: return "turns";
  }
  return "";
}

// attrs is the parameter part of a terminal escape: "1;31" gives bold red and "1;32" bold green.
// Without color the text comes back unchanged.
std::string paint(std::string_view text, const char* attrs) {
  if (!clog::ColorEnabled()) return std::string(text);
  return fmt::format("\x1b[{}m{}\x1b[0m", attrs, text);
}

// Flushing each line makes a reply appear at once even when standard output is a pipe and would
// otherwise be buffered.
void printLine(const std::string& line) {
  std::cout << line;
  std::cout.flush();
}

// The messages carry received text (error messages, the workspace's status,
// ICE server URLs), so their control characters are shown escaped.
void logFail(const std::string& msg) {
  printLine(fmt::format("{}: {}\n", paint(kDashes, "1;31"), platform::text::EscapeControls(msg)));
}
void logSuccess(const std::string& label, const std::string& msg) {
  printLine(fmt::format("{}: {}\n", paint(label, "1;32"), platform::text::EscapeControls(msg)));
}

// Counts whole microseconds first, so the fraction survives the division: 1,234,567 ns becomes
// 1234 µs, then 1.234, printed as 1.23ms.
double millis(Clock::duration d) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(d).count()) /
         1000;
}

// State kept between probes. A null dialer means that the next ping must connect first.
// runWorkspacesPing fills the fields by position, so their order matters.
struct wsPinger {
  std::shared_ptr<legacy::Client> client;
  legacy::Workspace workspace;
  std::unique_ptr<wsnet::Dialer> dialer;
  std::set<std::string> iceSchemes;
  // Belongs to the current dialer: set when connecting and read by each later probe to print the
  // path.
  bool tunneled = false;

  Error ping(const Context& parent);
};

Error wsPinger::ping(const Context& parent) {
  auto [ctx, cancel] = pctx::WithTimeout(parent, kProbeLimit);
  pctx::ScopedCancel done(cancel);
  platform::url::URL base = client->BaseURL();

  if (!dialer) {
    auto raw = client->ICEServers(ctx);
    std::vector<webrtc::IceServer> servers;
    // Gathers a failed request and a record that does not decode into one error, so a single bad
    // record rejects the whole list.
    Error listErr = raw.ok() ? Error() : raw.error();
    if (raw.ok()) {
      for (const auto& r : *raw) {
        webrtc::IceServer s;
        if (Error err = platform::json::Unmarshal(r.text, s); !err.ok()) {
          listErr = err;
          break;
        }
        servers.push_back(std::move(s));
      }
    }
    // Returning no error leaves dialer null, so the next tick starts again from the server list.
    if (!listErr.ok()) {
      logFail("list ice servers: " + listErr.text());
      return {};
    }
    auto selected = selectICEServers(servers, iceSchemes);
    if (!selected.ok()) return selected.error();
    if (selected->empty()) {
      std::string names;
      for (const auto& s : iceSchemes) names += (names.empty() ? "" : ",") + s;
      return errors::New("no ice servers match the schemes provided: " + names);
    }
    // The stored record dates from the start of the command, and this code also runs on
    // reconnects, so the status is fetched anew.
    auto fresh = client->WorkspaceByID(ctx, workspace.id);
    if (!fresh.ok()) return fresh.error();
    if (fresh->latest_stat.container_status != "ON") {
      logFail(
          fmt::format("workspace is unreachable (status={})", fresh->latest_stat.container_status));
      return {};
    }

    // Started after the lookups, so the reported connect time covers the dial alone.
    auto start = Clock::now();
    wsnet::DialOptions opts;
    opts.ICEServers = *selected;
    opts.TURNProxyAuthToken = client->Token();
    opts.TURNRemoteProxyURL = base;
    opts.TURNLocalProxyURL = base;
    auto d = wsnet::DialWebsocket(ctx, wsnet::ConnectEndpoint(base, workspace.id, client->Token()),
                                  opts);
    if (!d.ok()) {
      logFail("dial workspace: " + d.error().text());
      return {};
    }
    dialer = std::move(*d);
    double connectMs = millis(Clock::now() - start);
    auto pair = dialer->Candidates(ctx);
    if (!pair.ok()) return pair.error();
    // A null candidate pair counts as not relayed and is reported as direct.
    bool relaying = *pair && (*pair)->LocalType == "relay";
    tunneled = false;
    std::string candidates;
    auto add = [&](const std::string& c) { candidates += (candidates.empty() ? "" : ",") + c; };
    for (const auto& s : *selected) {
      // A server carrying the marker is listed under the deployment's host instead of its own
      // URLs. It makes the link tunneled only if the chosen local candidate is a relay; having
      // such a server on offer is not enough.
      if (s.username == wsnet::kTURNProxyMarker) {
        add("turn:" + base.host);
        if (relaying) tunneled = true;
      } else {
        for (const auto& u : s.urls) add(u);
      }
    }
    std::string via = tunneled   ? fmt::format("proxied via {}", base.host)
                      : relaying ? std::string("proxied via TURN")
                                 : std::string("direct via STUN");
    logSuccess(kDashes,
               fmt::format("connected in {:.2f}ms ({}) candidates={}", connectMs, via, candidates));
  }

  // A second clock reading, so the first reply's time leaves out the connection setup above.
  auto start = Clock::now();
  Error err = dialer->Ping(ctx);
  // Both this case and the closed connection below drop the dialer, which makes the next tick
  // reconnect and print a new "connected" line. Other errors are returned and stop the command.
  if (errors::Is(err, wsnet::ErrEOF)) {
    dialer.reset();
    logFail("connection timed out");
    return {};
  }
  if (errors::Is(err, wsnet::ErrConnectionClosed)) {
    dialer.reset();
    logFail("webrtc connection is closed");
    return {};
  }
  if (!err.ok()) return errors::Wrap(err, "ping workspace");
  std::string path =
      tunneled ? fmt::format("you \u2194 {} \u2194 workspace", base.host) : "you \u2194 workspace";
  logSuccess(fmt::format("{:.2f}ms", millis(Clock::now() - start)), path);
  return {};
}

}  // namespace

Error runWorkspacesPing(const Context& ctx, const WorkspacesPingOptions& o, const Factory& f,
                        const IOStreams&) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  std::shared_ptr<legacy::Client> client = (*facade)->Legacy();
  auto ws = findWorkspace(ctx, *client, o.workspace, "me");
  if (!ws.ok()) return ws.error();

  std::set<std::string> schemes;
  for (const auto& s : o.schemes) {
    if (s != "stun" && s != "stuns" && s != "turn" && s != "turns") {
      return errors::New(fmt::format("scheme type {} not recognized", platform::text::Quote(s)));
    }
    // A set, so a scheme given twice counts once.
    schemes.insert(s);
  }

  wsPinger p{client, *ws, nullptr, schemes, false};
  int64_t probes = 0;
  // Ticks keep a one-second grid from the start; ticks that pass during a
  // probe leave one pending, which runs the next probe at once, and the
  // rest are dropped.
  auto next = Clock::now() + 1s;
  bool pending = false;
  for (;;) {
    if (!pending) {
      auto now = Clock::now();
      // A wait that is cut short ends the command without an error, so cancelling is a normal way
      // out.
      if (next > now && ctx.WaitFor(next - now)) return {};
      next += 1s;
    }
    pending = false;
    // Needed besides the wait above, because a pending tick skips that wait.
    if (ctx.Done()) return {};
    if (Error err = p.ping(ctx); !err.ok()) return err;
    ++probes;
    if (o.count > 0 && probes >= o.count) {
      // _exit runs no destructors or exit handlers and flushes nothing, so both the C++ stream and
      // the C streams are flushed by hand first.
      std::cout.flush();
      std::fflush(nullptr);
      ::_exit(0);
    }
    auto now = Clock::now();
    // Example: a probe starts at 1s with next at 2s and ends at 3.5s. next moves on to 4s and one
    // tick is pending, so probes run at 3.5s and 4s.
    if (next <= now) {
      pending = true;
      while (next <= now) next += 1s;
    }
  }
}

Result<std::vector<webrtc::IceServer>> selectICEServers(
    const std::vector<webrtc::IceServer>& servers, const std::set<std::string>& schemes) {
  std::vector<webrtc::IceServer> out;
  for (const auto& s : servers) {
    bool all = true;
    for (const auto& u : s.urls) {
      auto parsed = wsnet::ParseICEURL(u);
      if (!parsed.ok())
        return errors::Wrap(parsed.error(), fmt::format("parse url {}", platform::text::Quote(u)));
      // One URL outside the set drops the whole server: with only "stun" allowed, a server
      // offering a stun and a turn URL goes. The loop does not stop here, so a later malformed URL
      // is still reported.
      if (!schemes.count(schemeName(parsed->scheme))) all = false;
    }
    if (all) out.push_back(s);
  }
  return out;
}

std::unique_ptr<Command> pingWorkspaceCommand(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "ping <workspace_name>";
  c->Short = "ping Jovix workspaces by name";
  c->Long = "ping Jovix workspaces by name";
  c->Example = "jovix workspaces ping front-end-workspace";
  c->Args = xcli::ExactArgs(1);
  auto o = std::make_shared<WorkspacesPingOptions>();
  // Reading args[0] relies on the ExactArgs(1) check set above.
  c->Run = bindRun(o, mk, runWorkspacesPing,
                   [](WorkspacesPingOptions& o, const ArgList& args) { o.workspace = args[0]; });
  // The default names all four schemes, so nothing is filtered out unless the flag is given.
  c->Flags().StringSlice(&o->schemes, "scheme", "s", {"stun", "stuns", "turn", "turns"},
                         "customize schemes to filter ice servers");
  c->Flags().Int(&o->count, "count", "c", 0, "stop after <count> replies");
  return c;
}

}  // namespace jovix::cmd
