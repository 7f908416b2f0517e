// The root command "jovix": its sub-commands in their order, the persistent
// flags every command shares, and the package-wide values the commands read.
#pragma once

#include <memory>
#include <string>

#include "platform/cli/command.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

using platform::cli::ArgList;
using platform::cli::Command;

// Whether standard output is a console; fixed when the program starts.
extern const bool showInteractiveOutput;
// The root flag --verbose/-v.
extern bool verbose;

// The whole command tree. The entry sets its version text and context.
// Every command gets its clients from the factories mk makes.
std::unique_ptr<Command> Make(const FactoryMaker& mk = defaultFactory);

// Constructors of the commands made here.
std::unique_ptr<Command> completionCmd();
std::unique_ptr<Command> genDocsCmd(Command& root);
std::unique_ptr<Command> logoutCmd(const FactoryMaker& mk = defaultFactory);

// The script of one shell for the tree under root.
struct CompletionOptions {
  std::string shell;
  Command* root = nullptr;
};
jovix::Error runCompletion(const Context& ctx, const CompletionOptions& o, const Factory& f,
                           const IOStreams& io);

// The pages of the tree under root, into dir.
struct GenDocsOptions {
  std::string dir;
  Command* root = nullptr;
};
jovix::Error runGenDocs(const Context& ctx, const GenDocsOptions& o, const Factory& f,
                        const IOStreams& io);

// Deletes the stored session token.
jovix::Error runLogout(const Context& ctx, const NoOptions& o, const Factory& f,
                       const IOStreams& io);

}  // namespace jovix::cmd
