// The tokens command group: lists, creates, removes and regenerates the API
// tokens of the caller's own account. New token texts go to stdout only.
#pragma once

#include <memory>
#include <string>

#include "platform/cli/command.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

// A complete, independent tree on each call (fresh flag values).
std::unique_ptr<platform::cli::Command> tokensCmd(const FactoryMaker& mk = defaultFactory);

std::unique_ptr<platform::cli::Command> lsTokensCmd(const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> createTokensCmd(const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> rmTokenCmd(const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> regenTokenCmd(const FactoryMaker& mk = defaultFactory);

struct TokensLsOptions {
  std::string output;
};
Error runTokensLs(const Context& ctx, const TokensLsOptions& o, const Factory& f,
                  const IOStreams& io);

// create takes the new token's name; rm and regen a token's ID.
struct TokenOptions {
  std::string arg;
};
Error runTokensCreate(const Context& ctx, const TokenOptions& o, const Factory& f,
                      const IOStreams& io);
Error runTokensRm(const Context& ctx, const TokenOptions& o, const Factory& f, const IOStreams& io);
Error runTokensRegen(const Context& ctx, const TokenOptions& o, const Factory& f,
                     const IOStreams& io);

}  // namespace jovix::cmd
