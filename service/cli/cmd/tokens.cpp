#include "service/cli/cmd/tokens.h"

#include <fmt/format.h>

#include <ostream>
#include <string>

#include "lib/xcli/xcli.h"
#include "pkg/jovixsdk/legacy/records_tokens.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/cli/args.h"
#include "platform/json/record.h"
#include "platform/text/control.h"
#include "platform/text/quote.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/cmdutil.h"

namespace jovix::cmd {

namespace errors = platform::errors;
using platform::cli::ArgList;
using platform::cli::Command;

namespace {

// Tokens always belong to the caller; no command can name another user.
constexpr const char* kMe = "me";

Error runLs(Command& cmd, const ArgList&) {
  Context ctx = cmd.Context();
  auto client = legacyClient(ctx, cmd);
  if (!client) return client.error();

  auto tokens = (*client)->APITokens(ctx, kMe);
  if (!tokens) return tokens.error();

  std::string output = *cmd.GetString("output");
  std::ostream& out = cmd.OutOrStdout();
  if (output == "json") return errors::Wrap(writeJSON(out, *tokens), "write tokens as JSON");
  if (output == "human") return errors::Wrap(writeTable(out, *tokens), "write table");
  return unknownOutput(output);
}

// A key is shown once and kept nowhere: an answer without one is a failure,
// not an empty line.
Error printKey(Command& cmd, const std::string& key) {
  if (key.empty()) return errors::New("the deployment returned no key");
  return writeLine(cmd.OutOrStdout(), platform::text::EscapeControls(key));
}

Error runCreate(Command& cmd, const ArgList& args) {
  Context ctx = cmd.Context();
  auto facade = newClient(ctx, cmd, true);
  if (!facade) return facade.error();
  auto token = (*facade)->Legacy()->CreateAPIToken(ctx, kMe, legacy::CreateAPITokenReq{std::string(args[0])});
  if (!token) return token.error();
  return printKey(cmd, *token);
}

Error runRm(Command& cmd, const ArgList& args) {
  Context ctx = cmd.Context();
  auto facade = newClient(ctx, cmd, true);
  if (!facade) return facade.error();
  return (*facade)->Legacy()->DeleteAPIToken(ctx, kMe, args[0]);
}

Error runRegen(Command& cmd, const ArgList& args) {
  Context ctx = cmd.Context();
  auto facade = newClient(ctx, cmd, true);
  if (!facade) return facade.error();
  auto token = (*facade)->Legacy()->RegenerateAPIToken(ctx, kMe, args[0]);
  if (!token) return token.error();
  return printKey(cmd, *token);
}

}  // namespace

std::unique_ptr<Command> tokensCmd() {
  auto c = std::make_unique<Command>();
  c->Use = "tokens";
  c->Short = "manage Jovix API tokens for the active user";
  c->Long =
      "Create and manage API Tokens for authenticating the CLI.\n"
      "Statically authenticate using the token value with the `JOVIX_TOKEN` and `JOVIX_URL` workspace variables.";
  c->AddCommand(lsTokensCmd());
  c->AddCommand(createTokensCmd());
  c->AddCommand(rmTokenCmd());
  c->AddCommand(regenTokenCmd());
  return c;
}

std::unique_ptr<Command> lsTokensCmd() {
  auto c = std::make_unique<Command>();
  c->Use = "ls";
  c->Short = "show the user's active API tokens";
  c->Args = platform::cli::ArbitraryArgs;
  c->Run = runLs;
  c->Flags().String(nullptr, "output", "o", "human", "human | json");
  return c;
}

std::unique_ptr<Command> createTokensCmd() {
  auto c = std::make_unique<Command>();
  c->Use = "create [token_name]";
  c->Short = "create generates a new API token and prints it to stdout";
  c->Args = xcli::ExactArgs(1);
  c->Run = runCreate;
  return c;
}

std::unique_ptr<Command> rmTokenCmd() {
  auto c = std::make_unique<Command>();
  c->Use = "rm [token_id]";
  c->Short = "remove an API token by its unique ID";
  c->Args = xcli::ExactArgs(1);
  c->Run = runRm;
  return c;
}

std::unique_ptr<Command> regenTokenCmd() {
  auto c = std::make_unique<Command>();
  c->Use = "regen [token_id]";
  c->Short = "regenerate an API token by its unique ID and print the new token to stdout";
  c->Args = xcli::ExactArgs(1);
  c->Run = runRegen;
  return c;
}

}  // namespace jovix::cmd
