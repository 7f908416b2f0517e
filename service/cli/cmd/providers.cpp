#include "service/cli/cmd/providers.h"

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <vector>

#include "lib/xcli/xcli.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/cli/args.h"
#include "platform/text/quote.h"
#include "service/cli/clog/clog.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/cmdutil.h"
#include "service/cli/jovixutil/providers.h"

namespace jovix::cmd {

namespace errors = platform::errors;
using platform::cli::ArgList;
using platform::cli::Command;

namespace {

// Writes either the JSON value or the table of rows, as --output asks.
template <class J, class R>
Error present(std::ostream& out, const std::string& output, const J& jsonValue, const std::vector<R>& rows) {
  if (output == "json") return errors::Wrap(writeJSON(out, jsonValue), "write table");
  if (output == "human") return errors::Wrap(writeTable(out, rows), "write table");
  return unknownOutput(output);
}

Error runLs(Command& cmd, const ArgList&) {
  Context ctx = cmd.Context();
  auto facade = newClient(ctx, cmd, true);
  if (!facade) return facade.error();
  auto client = (*facade)->Legacy();

  auto providers = client->WorkspaceProviders(ctx);
  if (!providers) return errors::Wrap(providers.error(), "list workspace providers");
  auto generic = providers->ToGeneric();
  if (!generic) return errors::Wrap(generic.error(), "convert workspace providers to generic");

  std::string type = *cmd.GetString("type");
  std::string output = *cmd.GetString("output");
  std::ostream& out = cmd.OutOrStdout();
  if (type == "all") return present(out, output, *providers, *generic);
  if (type == "ec2") return present(out, output, providers->ec2, providers->ec2);
  if (type == "kubernetes") return present(out, output, providers->kubernetes, providers->kubernetes);
  return errors::New(fmt::format("unknown --type value {}", platform::text::Quote(type)));
}

Error runRm(Command& cmd, const ArgList& args) {
  Context ctx = cmd.Context();
  auto facade = newClient(ctx, cmd, true);
  if (!facade) return facade.error();
  std::shared_ptr<const legacy::Client> client = (*facade)->Legacy();

  auto providers = client->WorkspaceProviders(ctx);
  if (!providers) return errors::Wrap(providers.error(), "listing workspace providers");
  auto generic = providers->ToGeneric();
  if (!generic) return errors::Wrap(generic.error(), "convert workspace providers to generic");
  const std::vector<legacy::GenericProvider>& all = *generic;

  return forEachName(args, [&](const std::string& name) -> Error {
    std::string header = fmt::format("failed to remove workspace provider \"{}\"", name);
    // Where names repeat, the last one listed is the one removed.
    std::string id;
    for (const auto& p : all) {
      if (p.fields.name == name) id = p.fields.id;
    }
    if (id.empty()) {
      return clog::Error(header, clog::Causef("no workspace provider found by name \"{}\"", name));
    }
    if (Error err = client->DeleteWorkspaceProviderByID(ctx, id)) {
      return clog::Error(header, clog::Causef("{}", err.text()));
    }
    clog::LogSuccess(fmt::format("removed workspace provider with name \"{}\"", name));
    return {};
  });
}

struct ClientAndProvider {
  std::shared_ptr<legacy::Client> client;
  legacy::GenericProvider provider;
};

Result<ClientAndProvider> clientAndProvider(const Context& ctx, Command& cmd, std::string_view name) {
  auto client = legacyClient(ctx, cmd);
  if (!client) return client.error();
  auto provider = jovixutil::ProviderByName(ctx, **client, name);
  if (!provider) return provider.error();
  return ClientAndProvider{std::move(*client), std::move(*provider)};
}

Error runCordon(Command& cmd, const ArgList& args) {
  Context ctx = cmd.Context();
  auto target = clientAndProvider(ctx, cmd, args[0]);
  if (!target) return target.error();
  const auto& [client, provider] = *target;
  if (Error err = client->CordonWorkspaceProvider(ctx, provider.fields.id, *cmd.GetString("reason"))) return err;
  clog::LogSuccess(fmt::format(
      "provider {} successfully cordoned - you can no longer create workspaces on this provider without "
      "uncordoning first",
      platform::text::Quote(args[0])));
  return {};
}

Error runUncordon(Command& cmd, const ArgList& args) {
  Context ctx = cmd.Context();
  auto target = clientAndProvider(ctx, cmd, args[0]);
  if (!target) return target.error();
  const auto& [client, provider] = *target;
  if (Error err = client->UnCordonWorkspaceProvider(ctx, provider.fields.id)) return err;
  clog::LogSuccess(fmt::format(
      "provider {} successfully uncordoned - you can now create workspaces on this provider",
      platform::text::Quote(args[0])));
  return {};
}

Error runRename(Command& cmd, const ArgList& args) {
  Context ctx = cmd.Context();
  auto target = clientAndProvider(ctx, cmd, args[0]);
  if (!target) return target.error();
  const auto& [client, provider] = *target;
  if (Error err = client->RenameWorkspaceProvider(ctx, provider.fields.id, args[1])) return err;
  clog::LogSuccess(fmt::format("provider {} successfully renamed to {}", args[0], args[1]));
  return {};
}

}  // namespace

std::unique_ptr<Command> providersCmd() {
  auto c = std::make_unique<Command>();
  c->Use = "providers";
  c->Short = "Interact with Jovix workspace providers";
  c->Long = "Perform operations on the Jovix Workspace Providers for the platform.";
  c->Hidden = true;
  c->AddCommand(listProviderCmd());
  c->AddCommand(deleteProviderCmd());
  Error ignored;
  c->AddCommand(cordonProviderCmd(&ignored));
  c->AddCommand(unCordonProviderCmd());
  c->AddCommand(renameProviderCmd());
  return c;
}

std::unique_ptr<Command> listProviderCmd() {
  auto c = std::make_unique<Command>();
  c->Use = "ls";
  c->Short = "list workspace providers.";
  c->Long = "List all Jovix workspace providers.";
  c->Example =
      "# list workspace providers\n"
      "jovix providers ls\n"
      "\n"
      "# output as JSON\n"
      "jovix providers ls --output=json\n"
      "\n"
      "# only show Docker-in-EC2 providers (with more columns)\n"
      "jovix providers ls --type=ec2\n";
  c->Args = platform::cli::ArbitraryArgs;
  c->Run = runLs;
  c->Flags().String(nullptr, "output", "o", "human", "human | json");
  c->Flags().String(nullptr, "type", "t", "all", "all | kubernetes | ec2");
  return c;
}

std::unique_ptr<Command> deleteProviderCmd() {
  auto c = std::make_unique<Command>();
  c->Use = "rm [workspace_provider_name]";
  c->Short = "remove a workspace provider.";
  c->Long = "Remove an existing Jovix workspace provider by name.";
  c->Example =
      "# remove an existing workspace provider by name\n"
      "jovix providers rm my-workspace-provider";
  c->Args = platform::cli::ArbitraryArgs;
  c->Run = runRm;
  return c;
}

std::unique_ptr<Command> cordonProviderCmd(Error* markErr) {
  auto c = std::make_unique<Command>();
  c->Use = "cordon [workspace_provider_name]";
  c->Short = "cordon a workspace provider.";
  c->Long = "Prevent an existing Jovix workspace provider from supporting any additional workspaces.";
  c->Example =
      "# cordon an existing workspace provider by name\n"
      "jovix providers cordon my-workspace-provider --reason \"limit cloud clost\"";
  c->Args = xcli::ExactArgs(1);
  c->Run = runCordon;
  c->Flags().String(nullptr, "reason", "", "", "reason for cordoning the provider");
  Error err = c->MarkFlagRequired("reason");
  if (markErr) *markErr = std::move(err);
  return c;
}

std::unique_ptr<Command> unCordonProviderCmd() {
  auto c = std::make_unique<Command>();
  c->Use = "uncordon [workspace_provider_name]";
  c->Short = "uncordon a workspace provider.";
  c->Long =
      "Set a currently cordoned provider as ready; enabling it to continue provisioning resources for new "
      "workspaces.";
  c->Example =
      "# uncordon an existing workspace provider by name\n"
      "jovix providers uncordon my-workspace-provider";
  c->Args = xcli::ExactArgs(1);
  c->Run = runUncordon;
  return c;
}

std::unique_ptr<Command> renameProviderCmd() {
  auto c = std::make_unique<Command>();
  c->Use = "rename [old_name] [new_name]";
  c->Short = "rename a workspace provider.";
  c->Long = "Changes the name field of an existing workspace provider.";
  c->Example =
      "# rename a workspace provider from 'built-in' to 'us-east-1'\n"
      "jovix providers rename build-in us-east-1";
  c->Args = xcli::ExactArgs(2);
  c->Run = runRename;
  return c;
}

}  // namespace jovix::cmd
