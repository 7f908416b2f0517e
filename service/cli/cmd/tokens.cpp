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

// A key is shown once and kept nowhere: an answer without one is a failure,
// not an empty line.
Error printKey(std::ostream& out, const std::string& key) {
  if (key.empty()) return errors::New("the deployment returned no key");
  return writeLine(out, platform::text::EscapeControls(key));
}

void setTokenArg(TokenOptions& o, const ArgList& args) { o.arg = args[0]; }

}  // namespace

Error runTokensLs(const Context& ctx, const TokensLsOptions& o, const Factory& f,
                  const IOStreams& io) {
  auto client = f.Legacy(ctx);
  if (!client.ok()) return client.error();

  auto tokens = (*client)->APITokens(ctx, kMe);
  if (!tokens.ok()) return tokens.error();

  if (o.output == "json") return errors::Wrap(writeJSON(io.Out, *tokens), "write tokens as JSON");
  if (o.output == "human") return errors::Wrap(writeTable(io.Out, *tokens), "write table");
  return unknownOutput(o.output);
}

Error runTokensCreate(const Context& ctx, const TokenOptions& o, const Factory& f,
                      const IOStreams& io) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto token = (*facade)->Legacy()->CreateAPIToken(ctx, kMe, legacy::CreateAPITokenReq{o.arg});
  if (!token.ok()) return token.error();
  return printKey(io.Out, *token);
}

Error runTokensRm(const Context& ctx, const TokenOptions& o, const Factory& f, const IOStreams&) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  return (*facade)->Legacy()->DeleteAPIToken(ctx, kMe, o.arg);
}

Error runTokensRegen(const Context& ctx, const TokenOptions& o, const Factory& f,
                     const IOStreams& io) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto token = (*facade)->Legacy()->RegenerateAPIToken(ctx, kMe, o.arg);
  if (!token.ok()) return token.error();
  return printKey(io.Out, *token);
}

std::unique_ptr<Command> tokensCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "tokens";
  c->Short = "manage Jovix API tokens for the active user";
  c->Long =
      "Create and manage API Tokens for authenticating the CLI.\n"
      "Statically authenticate using the token value with the `JOVIX_TOKEN` and `JOVIX_URL` "
      "workspace variables.";
  c->AddCommand(lsTokensCmd(mk));
  c->AddCommand(createTokensCmd(mk));
  c->AddCommand(rmTokenCmd(mk));
  c->AddCommand(regenTokenCmd(mk));
  return c;
}

std::unique_ptr<Command> lsTokensCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "ls";
  c->Short = "show the user's active API tokens";
  c->Args = platform::cli::ArbitraryArgs;
  auto o = std::make_shared<TokensLsOptions>();
  c->Run = bindRun(o, mk, runTokensLs);
  c->Flags().String(&o->output, "output", "o", "human", "human | json");
  return c;
}

std::unique_ptr<Command> createTokensCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "create [token_name]";
  c->Short = "create generates a new API token and prints it to stdout";
  c->Args = xcli::ExactArgs(1);
  c->Run = bindRun(std::make_shared<TokenOptions>(), mk, runTokensCreate, setTokenArg);
  return c;
}

std::unique_ptr<Command> rmTokenCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "rm [token_id]";
  c->Short = "remove an API token by its unique ID";
  c->Args = xcli::ExactArgs(1);
  c->Run = bindRun(std::make_shared<TokenOptions>(), mk, runTokensRm, setTokenArg);
  return c;
}

std::unique_ptr<Command> regenTokenCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "regen [token_id]";
  c->Short = "regenerate an API token by its unique ID and print the new token to stdout";
  c->Args = xcli::ExactArgs(1);
  c->Run = bindRun(std::make_shared<TokenOptions>(), mk, runTokensRegen, setTokenArg);
  return c;
}

}  // namespace jovix::cmd
