/*
 * Fetches workspace records, then prints them as JSON or as a table. The command builder binds
 * flags to a shared options object, and bindRun ties that object to the run function. The run
 * picks one of three lookups, and its result feeds whichever writer the output option names.
 */
#include <ostream>

#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "service/cli/clog/log.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/cmdutil.h"
#include "service/cli/cmd/lookups.h"
#include "service/cli/cmd/workspaces.h"
#include "service/cli/jovixutil/workspace_table.h"

namespace jovix::cmd {

namespace errors = platform::errors;

Error runWorkspacesLs(const Context& ctx, const WorkspacesLsOptions& o, const Factory& f,
                      const IOStreams& io) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();

  bool all = o.all;
  const std::string& user = o.user;
  const std::string& output = o.output;
  const std::string& provider = o.provider;

  // This starting value is a placeholder; whichever branch runs replaces it. --all is tested
  // first, so with it neither the provider nor the user narrows the list.
  Result<std::vector<legacy::Workspace>> list = std::vector<legacy::Workspace>{};
  if (all) {
    list = client->Workspaces(ctx);
  } else if (!provider.empty()) {
    list = getWorkspacesByProvider(ctx, *client, provider, user);
  } else {
    list = getWorkspaces(ctx, *client, user);
  }
  if (!list.ok()) return list.error();
  // An empty list is not an error: the chosen writer still runs, so JSON output is produced for
  // zero workspaces too.
  if (list->empty()) clog::LogInfo("no workspaces found");

  std::ostream& out = io.Out;
  if (output == "json") return errors::Wrap(writeJSON(out, *list), "write workspaces as JSON");
  if (output == "human") {
    auto rows = jovixutil::WorkspacesHumanTable(ctx, *client, *list);
    if (!rows.ok()) return rows.error();
    // The rows hold all the table needs: the records go before its text is made.
    std::vector<legacy::Workspace>().swap(*list);
    return errors::Wrap(writeTable(out, *rows), "write table");
  }
  return unknownOutput(output);
}

std::unique_ptr<platform::cli::Command> lsWorkspacesCommand(const FactoryMaker& mk) {
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "ls";
  c->Short = "list all workspaces owned by the active user";
  c->Long = "List all Jovix workspaces owned by the active user.";
  // The flags below keep addresses inside this object, so it must still exist when they are
  // parsed, after this function has returned.
  auto o = std::make_shared<WorkspacesLsOptions>();
  c->Run = bindRun(o, mk, runWorkspacesLs);
  auto& f = c->Flags();
  f.Bool(&o->all, "all", "", false, "Get workspaces for all users (admin only)");
  f.String(&o->user, "user", "", "me", "Specify the user whose resources to target");
  f.String(&o->output, "output", "o", "human", "human | json");
  f.String(&o->provider, "provider", "p", "",
           "Filter workspaces by a particular workspace provider name.");
  return c;
}

}  // namespace jovix::cmd
