/*
 * The run functions do the work, and the builders at the end describe the commands and tie each
 * one to its run function through bindRun, with an options object carrying the parsed arguments
 * and flags across. ls and rm load the whole provider list and work on it here. cordon, uncordon
 * and rename go through clientAndProvider, which resolves a single name, and then send one request
 * with the id found. Success is logged only after the API call has returned without an error.
 */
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
Error present(std::ostream& out, const std::string& output, const J& jsonValue,
              const std::vector<R>& rows) {
  // The two forms may come from different values: jsonValue can keep a structure that a flat table
  // of rows cannot show.
  if (output == "json") return errors::Wrap(writeJSON(out, jsonValue), "write table");
  if (output == "human") return errors::Wrap(writeTable(out, rows), "write table");
  // Reached for values other than the two above; nothing has been written to out by then.
  return unknownOutput(output);
}

}  // namespace

Error runProvidersLs(const Context& ctx, const ProvidersLsOptions& o, const Factory& f,
                     const IOStreams& io) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();

  auto providers = client->WorkspaceProviders(ctx);
  if (!providers.ok()) return errors::Wrap(providers.error(), "list workspace providers");
  // Providers of different kinds are brought to one common record so that they fit a single table.
  auto generic = providers->ToGeneric();
  if (!generic.ok()) return errors::Wrap(generic.error(), "convert workspace providers to generic");

  const std::string& type = o.type;
  const std::string& output = o.output;
  std::ostream& out = io.Out;
  // JSON gets the reply with its kinds kept apart, while the table gets the common records. For
  // one kind, as below, the same list serves both forms.
  if (type == "all") return present(out, output, *providers, *generic);
  if (type == "ec2") return present(out, output, providers->ec2, providers->ec2);
  if (type == "kubernetes")
    return present(out, output, providers->kubernetes, providers->kubernetes);
  // The type is compared exactly, so "EC2" ends here as well.
  return errors::New(fmt::format("unknown --type value {}", platform::text::Quote(type)));
}

Error runProvidersRm(const Context& ctx, const ProvidersRmOptions& o, const Factory& f,
                     const IOStreams&) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  std::shared_ptr<const legacy::Client> client = (*facade)->Legacy();

  // Fetched once, before the loop, so all the names are resolved against the same list, and
  // removing several providers costs one listing plus one delete request for each name found.
  auto providers = client->WorkspaceProviders(ctx);
  if (!providers.ok()) return errors::Wrap(providers.error(), "listing workspace providers");
  auto generic = providers->ToGeneric();
  if (!generic.ok()) return errors::Wrap(generic.error(), "convert workspace providers to generic");
  const std::vector<legacy::GenericProvider>& all = *generic;

  // The callback reports on one name at a time, so its errors carry a header with that name to
  // show which removal failed.
  return forEachName(o.names, [&](const std::string& name) -> Error {
    std::string header = fmt::format("failed to remove workspace provider \"{}\"", name);
    // Where names repeat, the last one listed is the one removed.
    std::string id;
    for (const auto& p : all) {
      if (p.fields.name == name) id = p.fields.id;
    }
    // An empty id doubles as "no match", since id is set only by a provider whose name is equal.
    if (id.empty()) {
      return clog::Error(header, clog::Causef("no workspace provider found by name \"{}\"", name));
    }
    if (Error err = client->DeleteWorkspaceProviderByID(ctx, id); !err.ok()) {
      return clog::Error(header, clog::Causef("{}", err.text()));
    }
    clog::LogSuccess(fmt::format("removed workspace provider with name \"{}\"", name));
    return {};
  });
}

namespace {

// Keeps the client that resolved the name together with the record, so the follow-up request goes
// through the same client.
struct ClientAndProvider {
  std::shared_ptr<legacy::Client> client;
  legacy::GenericProvider provider;
};

// Shared first step of cordon, uncordon and rename. Errors are passed on as they are, and the
// callers return them unchanged too.
Result<ClientAndProvider> clientAndProvider(const Context& ctx, const Factory& f,
                                            std::string_view name) {
  auto client = f.Legacy(ctx);
  if (!client.ok()) return client.error();
  // The first star opens the Result and the second the shared pointer, so this must come after the
  // check above.
  auto provider = jovixutil::ProviderByName(ctx, **client, name);
  if (!provider.ok()) return provider.error();
  return ClientAndProvider{std::move(*client), std::move(*provider)};
}

}  // namespace

// The API call takes an id, so the typed name is resolved first, and an unknown name ends the
// command before anything is changed.
Error runProvidersCordon(const Context& ctx, const ProvidersCordonOptions& o, const Factory& f,
                         const IOStreams&) {
  auto target = clientAndProvider(ctx, f, o.name);
  if (!target.ok()) return target.error();
  // These names refer to parts of target, which must stay alive as long as they are used.
  const auto& [client, provider] = *target;
  if (Error err = client->CordonWorkspaceProvider(ctx, provider.fields.id, o.reason); !err.ok())
    return err;
  clog::LogSuccess(
      fmt::format("provider {} successfully cordoned - you can no longer create workspaces on this "
                  "provider without "
                  "uncordoning first",
                  platform::text::Quote(o.name)));
  return {};
}

// Runs like the cordon, but without a reason, as the request takes only the id.
Error runProvidersUncordon(const Context& ctx, const ProvidersUncordonOptions& o, const Factory& f,
                           const IOStreams&) {
  auto target = clientAndProvider(ctx, f, o.name);
  if (!target.ok()) return target.error();
  const auto& [client, provider] = *target;
  if (Error err = client->UnCordonWorkspaceProvider(ctx, provider.fields.id); !err.ok()) return err;
  clog::LogSuccess(fmt::format(
      "provider {} successfully uncordoned - you can now create workspaces on this provider",
      platform::text::Quote(o.name)));
  return {};
}

// Only the old name is looked up. The new one is sent as typed, and the success message is built
// from the two typed names, not from a record read back.
Error runProvidersRename(const Context& ctx, const ProvidersRenameOptions& o, const Factory& f,
                         const IOStreams&) {
  auto target = clientAndProvider(ctx, f, o.oldName);
  if (!target.ok()) return target.error();
  const auto& [client, provider] = *target;
  if (Error err = client->RenameWorkspaceProvider(ctx, provider.fields.id, o.newName); !err.ok())
    return err;
  clog::LogSuccess(fmt::format("provider {} successfully renamed to {}", o.oldName, o.newName));
  return {};
}

// Has no run function of its own: it only groups the subcommands, passing the same factory maker
// to all of them.
std::unique_ptr<Command> providersCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "providers";
  c->Short = "Interact with Jovix workspace providers";
  c->Long = "Perform operations on the Jovix Workspace Providers for the platform.";
  c->Hidden = true;
  c->AddCommand(listProviderCmd(mk));
  c->AddCommand(deleteProviderCmd(mk));
  // Receives the outcome of marking the cordon flag as required, which is not used here; a caller
  // that wants it can call cordonProviderCmd directly.
  Error ignored;
  c->AddCommand(cordonProviderCmd(&ignored, mk));
  c->AddCommand(unCordonProviderCmd(mk));
  c->AddCommand(renameProviderCmd(mk));
  return c;
}

std::unique_ptr<Command> listProviderCmd(const FactoryMaker& mk) {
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
  // The flags below hold raw pointers into this object, so it must outlive this function. It is
  // shared with bindRun, so the run function reads the same object that the flags write to.
  auto o = std::make_shared<ProvidersLsOptions>();
  c->Run = bindRun(o, mk, runProvidersLs);
  // The defaults here and on the next line are values the run function knows, so a plain "ls"
  // prints one table of all providers.
  c->Flags().String(&o->output, "output", "o", "human", "human | json");
  c->Flags().String(&o->type, "type", "t", "all", "all | kubernetes | ec2");
  return c;
}

std::unique_ptr<Command> deleteProviderCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "rm [workspace_provider_name]";
  c->Short = "remove a workspace provider.";
  c->Long = "Remove an existing Jovix workspace provider by name.";
  c->Example =
      "# remove an existing workspace provider by name\n"
      "jovix providers rm my-workspace-provider";
  // Takes any number of names, so "rm a b" fills names with both, in the order typed.
  c->Args = platform::cli::ArbitraryArgs;
  c->Run = bindRun(std::make_shared<ProvidersRmOptions>(), mk, runProvidersRm,
                   [](ProvidersRmOptions& o, const ArgList& args) { o.names = args; });
  return c;
}

// markErr may be null; otherwise it receives the result of marking the flag, success included. The
// command is returned in either case.
std::unique_ptr<Command> cordonProviderCmd(Error* markErr, const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "cordon [workspace_provider_name]";
  c->Short = "cordon a workspace provider.";
  c->Long =
      "Prevent an existing Jovix workspace provider from supporting any additional workspaces.";
  c->Example =
      "# cordon an existing workspace provider by name\n"
      "jovix providers cordon my-workspace-provider --reason \"limit cloud clost\"";
  // This check is what makes args[0] in the lambda below valid; the two must change together.
  c->Args = xcli::ExactArgs(1);
  auto o = std::make_shared<ProvidersCordonOptions>();
  c->Run = bindRun(o, mk, runProvidersCordon,
                   [](ProvidersCordonOptions& o, const ArgList& args) { o.name = args[0]; });
  c->Flags().String(&o->reason, "reason", "", "", "reason for cordoning the provider");
  // Comes after the flag's definition because the mark refers to the flag by name.
  Error err = c->MarkFlagRequired("reason");
  if (markErr) *markErr = std::move(err);
  return c;
}

std::unique_ptr<Command> unCordonProviderCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "uncordon [workspace_provider_name]";
  c->Short = "uncordon a workspace provider.";
  c->Long =
      "Set a currently cordoned provider as ready; enabling it to continue provisioning resources "
      "for new "
      "workspaces.";
  c->Example =
      "# uncordon an existing workspace provider by name\n"
      "jovix providers uncordon my-workspace-provider";
  // As with cordon, exactly one argument is needed for args[0] below to exist.
  c->Args = xcli::ExactArgs(1);
  c->Run = bindRun(std::make_shared<ProvidersUncordonOptions>(), mk, runProvidersUncordon,
                   [](ProvidersUncordonOptions& o, const ArgList& args) { o.name = args[0]; });
  return c;
}

std::unique_ptr<Command> renameProviderCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "rename [old_name] [new_name]";
  c->Short = "rename a workspace provider.";
  c->Long = "Changes the name field of an existing workspace provider.";
  c->Example =
      "# rename a workspace provider from 'built-in' to 'us-east-1'\n"
      "jovix providers rename build-in us-east-1";
  // Guarantees both elements read below.
  c->Args = xcli::ExactArgs(2);
  c->Run = bindRun(std::make_shared<ProvidersRenameOptions>(), mk, runProvidersRename,
                   [](ProvidersRenameOptions& o, const ArgList& args) {
                     // Position alone decides the roles: "rename a b" looks up a and gives it the
                     // name b.
                     o.oldName = args[0];
                     o.newName = args[1];
                   });
  return c;
}

}  // namespace jovix::cmd
