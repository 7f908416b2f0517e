/*
 * Stops, removes and rebuilds existing workspaces and watches their builds, and builds the
 * commands for these. Stop and rm take a list of names and handle each through a callback given to
 * forEachName, sharing one client. Rebuild and watch-build take one name and get client and
 * workspace together from clientAndWorkspace. Whatever destroys data asks first unless forced, and
 * the log display is left to trailBuildLogs.
 */
#include <fmt/format.h>

#include <string>

#include "lib/xcli/xcli.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/cli/args.h"
#include "platform/term/prompt.h"
#include "platform/text/quote.h"
#include "service/cli/clog/clog.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/cmdutil.h"
#include "service/cli/cmd/lookups.h"
#include "service/cli/cmd/workspaces.h"

namespace jovix::cmd {

namespace errors = platform::errors;
using platform::cli::ArgList;
using platform::cli::Command;
using platform::text::Quote;

namespace {

constexpr char kUserHelp[] = "Specify the user whose resources to target";

void setNames(WorkspaceNamesOptions& o, const ArgList& args) { o.names = args; }

// Needs at least one argument, since at() throws on an empty list; both commands that use it
// demand exactly one.
void setName(WorkspaceNameOptions& o, const ArgList& args) { o.name = args.at(0); }

}  // namespace

Error runWorkspacesStop(const Context& ctx, const WorkspaceNamesOptions& o, const Factory& f,
                        const IOStreams&) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return errors::Wrap(facade.error(), "new client");
  auto client = (*facade)->Legacy();
  const std::string& user = o.user;

  // The callback holds the client and user by reference, so it may only be called while this
  // function is still running.
  return forEachName(o.names, [&](const std::string& name) -> Error {
    auto ws = findWorkspace(ctx, *client, name, user);
    if (!ws.ok()) return ws.error();
    if (Error err = client->StopWorkspace(ctx, ws->id); !err.ok()) {
      // The status in the hint was read by the lookup before the stop was tried, so it describes
      // the workspace as it was then.
      return clog::Error(
          fmt::format("stop workspace {}", Quote(ws->name)), clog::Causef("{}", err.text()), "",
          clog::Hintf("current workspace status is {}", Quote(ws->latest_stat.container_status)));
    }
    clog::LogSuccess(fmt::format("successfully stopped workspace {}", Quote(ws->name)));
    return {};
  });
}

// One question covers the whole list. It comes after the client is obtained, so a failure there
// ends the run unasked, but before any lookup, so the label shows the names as typed.
Error runWorkspacesRm(const Context& ctx, const WorkspaceNamesOptions& o, const Factory& f,
                      const IOStreams&) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();
  const std::string& user = o.user;

  if (!o.force) {
    std::string label = fmt::format("Delete workspaces {}? (all data will be lost)",
                                    platform::text::QuoteList(o.names));
    // Returning here, ahead of the loop, means a refusal deletes none of the workspaces, not just
    // the first.
    if (!platform::term::Confirm(label)) return clog::Fatal("failed to confirm deletion");
  }

  return forEachName(o.names, [&](const std::string& name) -> Error {
    auto ws = findWorkspace(ctx, *client, name, user);
    if (!ws.ok()) return ws.error();
    if (Error err = client->DeleteWorkspace(ctx, ws->id); !err.ok()) {
      return clog::Error(fmt::format("failed to delete workspace \"{}\"", ws->name),
                         clog::Causef("{}", err.text()));
    }
    clog::LogSuccess(fmt::format("deleted workspace {}", Quote(ws->name)));
    return {};
  });
}

// Asked before a running workspace is rebuilt; shared with edit.
Error confirmRebuild(const legacy::Workspace& ws) {
  std::string label =
      fmt::format("Rebuild workspace {}? (will destroy any work outside of your home directory)",
                  Quote(ws.name));
  if (platform::term::Confirm(label)) return {};
  // Both callers return this error as it is. The tip holds for both, since rebuild and edit each
  // have a --force flag.
  return clog::Fatal("failed to confirm prompt", "",
                     clog::Tipf("use \"--force\" to rebuild without a confirmation prompt"));
}

// Looks up the workspace, asks if it is running, and only then sends the rebuild. The log is
// trailed or hinted at after the request was accepted, so a refused rebuild never leads to either.
Error runWorkspacesRebuild(const Context& ctx, const WorkspaceNameOptions& o, const Factory& f,
                           const IOStreams&) {
  auto target = clientAndWorkspace(ctx, f, o.name, o.user);
  if (!target.ok()) return target.error();
  const auto& [client, ws] = *target;
  // The status comes from the lookup just made. Force is tested first and skips the question
  // whatever the status.
  if (!o.force && ws.latest_stat.container_status == "ON") {
    if (Error err = confirmRebuild(ws); !err.ok()) return err;
  }
  if (Error err = client->RebuildWorkspace(ctx, ws.id); !err.ok()) return err;
  if (o.follow) return trailBuildLogs(ctx, *client, ws.id);
  clog::LogSuccess(
      "successfully started rebuild",
      clog::Tipf("run \"jovix workspaces watch-build {}\" to follow the build logs", ws.name));
  return {};
}

Error runWorkspacesWatchBuild(const Context& ctx, const WorkspaceNameOptions& o, const Factory& f,
                              const IOStreams&) {
  auto target = clientAndWorkspace(ctx, f, o.name, o.user);
  if (!target.ok()) return target.error();
  // The result of the display becomes the result of the command, so a build that reported an error
  // makes watch-build fail too.
  return trailBuildLogs(ctx, *target->client, target->ws.id);
}

std::unique_ptr<Command> stopWorkspacesCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "stop [...workspace_names]";
  c->Short = "stop Jovix workspaces by name";
  c->Long = "Stop Jovix workspaces by name";
  c->Example =
      "jovix workspaces stop front-end-workspace\n"
      "jovix workspaces stop front-end-workspace backend-workspace\n"
      "\n"
      "# stop all of your workspaces\n"
      "jovix workspaces ls -o json | jq -c '.[].name' | xargs jovix workspaces stop\n"
      "\n"
      "# stop all workspaces for a given user\n"
      "jovix workspaces --user charlie@example.com ls -o json \\\n"
      "\t| jq -c '.[].name' \\\n"
      "\t| xargs jovix workspaces --user charlie@example.com stop";
  // At least one name is required, so an empty list is turned down as a usage error and does not
  // pass as a successful stop of nothing.
  c->Args = platform::cli::MinimumNArgs(1);
  // Held by shared pointer because the flag stores the address of a member and the run reads the
  // same object once parsing is done.
  auto o = std::make_shared<WorkspaceNamesOptions>();
  c->Run = bindRun(o, mk, runWorkspacesStop, setNames);
  c->Flags().String(&o->user, "user", "", "me", kUserHelp);
  return c;
}

std::unique_ptr<Command> rmWorkspacesCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "rm [...workspace_names]";
  c->Short = "remove Jovix workspaces by name";
  c->Args = platform::cli::MinimumNArgs(1);
  auto o = std::make_shared<WorkspaceNamesOptions>();
  // The same binding as for stop: all arguments become names, and the two commands differ only in
  // the run function and the force flag.
  c->Run = bindRun(o, mk, runWorkspacesRm, setNames);
  c->Flags().Bool(&o->force, "force", "f", false,
                  "force remove the specified workspaces without prompting first");
  c->Flags().String(&o->user, "user", "", "me", kUserHelp);
  return c;
}

std::unique_ptr<Command> rebuildWorkspaceCommand(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "rebuild [workspace_name]";
  c->Short = "rebuild a Jovix workspace";
  c->Example =
      "jovix workspaces rebuild front-end-workspace --follow\n"
      "jovix workspaces rebuild backend-workspace --force";
  c->Args = xcli::ExactArgs(1);
  auto o = std::make_shared<WorkspaceNameOptions>();
  c->Run = bindRun(o, mk, runWorkspacesRebuild, setName);
  c->Flags().String(&o->user, "user", "", "me", kUserHelp);
  c->Flags().Bool(&o->follow, "follow", "", false, "follow build log after initiating rebuild");
  // Has no one-letter form, unlike the force flag of rm, which also answers to -f.
  c->Flags().Bool(&o->force, "force", "", false,
                  "force rebuild without showing a confirmation prompt");
  return c;
}

std::unique_ptr<Command> watchBuildLogCommand(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "watch-build [workspace_name]";
  c->Short = "trail the build log of a Jovix workspace";
  c->Example = "jovix workspaces watch-build front-end-workspace";
  c->Args = xcli::ExactArgs(1);
  // The options type is shared with rebuild; no flag here sets follow or force, so they keep their
  // false defaults and the run does not read them.
  auto o = std::make_shared<WorkspaceNameOptions>();
  c->Run = bindRun(o, mk, runWorkspacesWatchBuild, setName);
  c->Flags().String(&o->user, "user", "", "me", kUserHelp);
  return c;
}

}  // namespace jovix::cmd
