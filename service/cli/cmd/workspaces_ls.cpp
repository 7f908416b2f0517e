#include <ostream>

#include "service/cli/clog/log.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/cmdutil.h"
#include "service/cli/cmd/lookups.h"
#include "service/cli/cmd/workspaces.h"
#include "service/cli/jovixutil/workspace_table.h"

namespace jovix::cmd {

namespace errors = platform::errors;

namespace {

Error runLs(platform::cli::Command& cmd, const platform::cli::ArgList&) {
  Context ctx = cmd.Context();
  auto facade = newClient(ctx, cmd, true);
  if (!facade) return facade.error();
  auto client = (*facade)->Legacy();

  bool all = *cmd.GetBool("all");
  std::string user = *cmd.GetString("user");
  std::string output = *cmd.GetString("output");
  std::string provider = *cmd.GetString("provider");

  Result<std::vector<legacy::Workspace>> list = std::vector<legacy::Workspace>{};
  if (all) {
    list = client->Workspaces(ctx);
  } else if (!provider.empty()) {
    list = getWorkspacesByProvider(ctx, *client, provider, user);
  } else {
    list = getWorkspaces(ctx, *client, user);
  }
  if (!list) return list.error();
  if (list->empty()) clog::LogInfo("no workspaces found");

  std::ostream& out = cmd.OutOrStdout();
  if (output == "json") return errors::Wrap(writeJSON(out, *list), "write workspaces as JSON");
  if (output == "human") {
    auto rows = jovixutil::WorkspacesHumanTable(ctx, *client, *list);
    if (!rows) return rows.error();
    // The rows hold all the table needs: the records go before its text is made.
    std::vector<legacy::Workspace>().swap(*list);
    return errors::Wrap(writeTable(out, *rows), "write table");
  }
  return unknownOutput(output);
}

}  // namespace

std::unique_ptr<platform::cli::Command> lsWorkspacesCommand() {
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "ls";
  c->Short = "list all workspaces owned by the active user";
  c->Long = "List all Jovix workspaces owned by the active user.";
  c->Run = runLs;
  auto& f = c->Flags();
  f.Bool(nullptr, "all", "", false, "Get workspaces for all users (admin only)");
  f.String(nullptr, "user", "", "me", "Specify the user whose resources to target");
  f.String(nullptr, "output", "o", "human", "human | json");
  f.String(nullptr, "provider", "p", "", "Filter workspaces by a particular workspace provider name.");
  return c;
}

}  // namespace jovix::cmd
