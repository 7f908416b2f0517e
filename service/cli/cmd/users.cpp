#include "service/cli/cmd/users.h"

#include <ostream>

#include "platform/json/record.h"
#include "service/cli/cmd/client.h"
#include "service/cli/tablewriter/tablewriter.h"

namespace jovix::cmd {

namespace errors = platform::errors;

namespace {

platform::cli::RunFunc listUsers(std::shared_ptr<std::string> outputFmt) {
  return [outputFmt](platform::cli::Command& cmd, const platform::cli::ArgList&) -> Error {
    Context ctx = cmd.Context();
    auto facade = newClient(ctx, cmd, true);
    if (!facade) return facade.error();
    auto client = (*facade)->Legacy();

    auto users = client->Users(ctx);
    if (!users) return errors::Wrap(users.error(), "get users");

    std::ostream& out = cmd.OutOrStdout();
    if (*outputFmt == "json") {
      auto text = platform::json::Marshal(*users);
      if (!text) return errors::Wrap(text.error(), "encode users as json");
      out << *text << '\n';
      out.flush();
      if (!out) return errors::Wrap(errors::New("write failed"), "encode users as json");
      return {};
    }
    if (*outputFmt == "human") {
      Error err = tablewriter::WriteTable(out, static_cast<int>(users->size()),
                                          [&](int i) -> const legacy::User& { return (*users)[i]; });
      if (!err && !out) err = errors::New("write failed");
      return errors::Wrap(err, "write table");
    }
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
