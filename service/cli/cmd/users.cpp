/*
 * Builds the users command with its ls child and runs the listing: a client from the factory, one
 * request for the users, then JSON or a table on the output stream.
 */
#include "service/cli/cmd/users.h"

#include <ostream>

#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "pkg/jovixsdk/legacy/users.h"
#include "service/cli/cmd/cmdutil.h"

namespace jovix::cmd {

namespace errors = platform::errors;

Error runUsersLs(const Context& ctx, const UsersLsOptions& o, const Factory& f,
                 const IOStreams& io) {
  auto client = f.Legacy(ctx);
  if (!client.ok()) return client.error();

  auto users = (*client)->Users(ctx);
  if (!users.ok()) return errors::Wrap(users.error(), "get users");

  if (o.output == "json") return errors::Wrap(writeJSON(io.Out, *users), "encode users as json");
  if (o.output == "human") return errors::Wrap(writeTable(io.Out, *users), "write table");
  // Reached only after the fetch, so with a value such as "yaml" a client or request error is
  // reported first.
  return errors::New("unknown value for --output");
}

std::unique_ptr<platform::cli::Command> usersCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "users";
  c->Short = "Interact with Jovix user accounts";

  // Shared ownership, because the flag below keeps a raw pointer to output that must stay valid
  // after this function returns.
  auto o = std::make_shared<UsersLsOptions>();
  auto ls = std::make_unique<platform::cli::Command>();
  ls->Use = "ls";
  ls->Short = "list all user accounts";
  ls->Example = "jovix users ls -o json\njovix users ls -o json | jq .[] | jq -r .email";
  ls->Run = bindRun(o, mk, runUsersLs);
  ls->Flags().String(&o->output, "output", "o", "human", "human | json");
  c->AddCommand(std::move(ls));
  return c;
}

}  // namespace jovix::cmd
