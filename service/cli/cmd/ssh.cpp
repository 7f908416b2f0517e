#include "service/cli/cmd/ssh.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include <fmt/format.h>

#include "pkg/jovixsdk/legacy/records_providers.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/fsutil/fsutil.h"
#include "platform/process/process.h"
#include "platform/text/quote.h"
#include "service/cli/clog/clog.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/lookups.h"
#include "service/cli/cmd/ssh_common.h"

namespace jovix::cmd {

namespace errors = platform::errors;
namespace process = platform::process;
using platform::cli::ArgList;
using platform::cli::Command;

namespace {

// A first argument that asks this command, not the remote one, for help.
const std::vector<std::string> validHelpArgs = {"--help", "-h"};

// Ends the process at once with code; nothing of ours runs after it.
[[noreturn]] void exitNow(int code) {
  // _exit runs no destructors and flushes no buffers, so pending output has to be written first.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::_exit(code);
}

Error shValidArgs(const Factory& f, const Context& ctx, const ArgList& args) {
  if (!args.empty()) return {};
  const std::string header = "missing [workspace_name] argument";
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return clog::Error(header);
  std::vector<std::string> names;
  auto found = searchForWorkspace(ctx, *(*facade)->Legacy(), "", "me", &names);
  if (!found.ok()) {
    return clog::Error(header, fmt::format("specify one of {}", platform::text::QuoteList(names)),
                       "", clog::Tipf("run \"jovix workspaces ls\" to view your workspaces"));
  }
  return clog::Error(header);
}

void maybePrintHelp(const SSHOptions& o, std::ostream& out) {
  for (const auto& h : validHelpArgs) {
    if (o.args[0] == h) {
      out << o.helpText << std::flush;
      exitNow(0);
    }
  }
}

}  // namespace

Error runSSH(const Context& ctx, const SSHOptions& o, const Factory& f, const IOStreams& io) {
  const ArgList& args = o.args;
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();

  maybePrintHelp(o, io.Out);

  auto workspace = findWorkspace(ctx, *client, args[0], "me");
  if (!workspace.ok()) return workspace.error();
  // The name travels in a ProxyCommand that OpenSSH runs through a shell.
  if (!validSSHWorkspaceName(workspace->name)) {
    return clog::Error(fmt::format("workspace name {} cannot be used with ssh",
                                   platform::text::Quote(workspace->name)));
  }

  const std::string& status = workspace->latest_stat.container_status;
  if (status != "ON") {
    return clog::Error("workspace not available", fmt::format("current status: \"{}\"", status), "",
                       clog::Tipf("use \"jovix workspaces rebuild {}\" to rebuild this workspace",
                                  workspace->name));
  }

  auto provider = client->WorkspaceProviderByID(ctx, workspace->resource_pool_id);
  if (!provider.ok()) return provider.error();
  if (!sshAvailable({*provider})) return clog::Error("SSH is disabled on this Workspace");

  auto home = platform::fsutil::HomeDir();
  if (!home.ok()) return errors::Wrap(home.error(), "get user home directory");
  const std::string keyPath = sshKeyPath(*home);
  if (Error err = writeSSHKey(ctx, *client, keyPath); !err.ok()) return err;

  auto bin = binPath();
  if (!bin.ok()) return errors::Wrap(bin.error(), "Failed to get executable path");

  process::Options opts;
  const std::string proxy = proxyCommand(*bin, workspace->name, false);
  opts.argv = {"ssh", identityArgument(keyPath), "-oProxyCommand=" + proxy,
               "jovix." + workspace->name};
  for (size_t i = 1; i < args.size(); ++i) opts.argv.emplace_back(args[i]);
  auto child = process::Process::Start(opts);
  if (!child.ok()) return child.error();
  auto st = child->Wait(ctx);
  if (!st.ok()) return st.error();
  // OpenSSH has said why it failed; its status becomes ours, nothing added.
  if (!st->success()) exitNow(st->code >= 0 ? st->code : 255);
  return {};
}

std::unique_ptr<Command> sshCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "ssh [workspace_name] [<command [args...]>]";
  c->Short = "Enter a shell or execute a command over SSH into a Jovix workspace";
  c->Example = "jovix ssh my-dev\njovix ssh my-dev pwd";
  c->Aliases = {"sh"};
  // Everything after the workspace name belongs to the remote command.
  c->DisableFlagParsing = true;
  c->DisableFlagsInUseLine = true;
  c->Args = [mk](Command& cmd, const ArgList& args) {
    return shValidArgs(mk(cmd), cmd.Context(), args);
  };
  auto o = std::make_shared<SSHOptions>();
  c->Run = [o, mk](Command& cmd, const ArgList& args) {
    o->args = args;
    o->helpText = cmd.HelpText();
    return runSSH(cmd.Context(), *o, mk(cmd), streamsOf(cmd));
  };
  return c;
}

}  // namespace jovix::cmd
