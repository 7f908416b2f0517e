#include "service/cli/cmd/users.h"

#include <ostream>

#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "pkg/jovixsdk/legacy/users.h"
#include "service/cli/cmd/cmdutil.h"

namespace jovix::cmd {

namespace errors = platform::errors;

namespace {

platform::cli::RunFunc listUsers(std::shared_ptr<std::string> outputFmt) {
  return [outputFmt](platform::cli::Command& cmd, const platform::cli::ArgList&) -> Error {
    Context ctx = cmd.Context();
    auto client = legacyClient(ctx, cmd);
    if (!client) return client.error();

    auto users = (*client)->Users(ctx);
    if (!users) return errors::Wrap(users.error(), "get users");

    std::ostream& out = cmd.OutOrStdout();
    if (*outputFmt == "json") return errors::Wrap(writeJSON(out, *users), "encode users as json");
    if (*outputFmt == "human") return errors::Wrap(writeTable(out, *users), "write table");
    return errors::New("unknown value for --output");
  };
}

}  // namespace

std::unique_ptr<platform::cli::Command> usersCmd() {
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "users";
  c->Short = "Interact with Jovix user accounts";

  auto outputFmt = std::make_shared<std::string>();
  auto ls = std::make_unique<platform::cli::Command>();
  ls->Use = "ls";
  ls->Short = "list all user accounts";
  ls->Example = "jovix users ls -o json\njovix users ls -o json | jq .[] | jq -r .email";
  ls->Run = listUsers(outputFmt);
  ls->Flags().String(outputFmt.get(), "output", "o", "human", "human | json");
  c->AddCommand(std::move(ls));
  return c;
}

}  // namespace jovix::cmd
