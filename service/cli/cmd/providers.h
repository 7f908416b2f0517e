// The hidden providers command group: lists the deployment's workspace
// providers and removes, cordons, uncordons and renames them by name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/cli/command.h"
#include "platform/errors/errors.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

// A complete, independent tree on each call (fresh flag values).
std::unique_ptr<platform::cli::Command> providersCmd(const FactoryMaker& mk = defaultFactory);

// The builders take the factory maker as a parameter, so a caller can supply its own in place of
// defaultFactory.
std::unique_ptr<platform::cli::Command> listProviderCmd(const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> deleteProviderCmd(const FactoryMaker& mk = defaultFactory);
// markErr receives the outcome of declaring --reason required.
std::unique_ptr<platform::cli::Command> cordonProviderCmd(Error* markErr,
                                                          const FactoryMaker& mk = defaultFactory);
// Takes no Error pointer, unlike cordonProviderCmd: ProvidersUncordonOptions has a name but no
// reason.
std::unique_ptr<platform::cli::Command> unCordonProviderCmd(
    const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> renameProviderCmd(const FactoryMaker& mk = defaultFactory);

// Both strings are empty unless the caller sets them; a struct built directly gets no flag
// defaults.
struct ProvidersLsOptions {
  std::string output;
  std::string type;
};
Error runProvidersLs(const Context& ctx, const ProvidersLsOptions& o, const Factory& f,
                     const IOStreams& io);

// One call can carry several names, and the type rules out neither an empty list nor repeated
// names.
struct ProvidersRmOptions {
  std::vector<std::string> names;
};
Error runProvidersRm(const Context& ctx, const ProvidersRmOptions& o, const Factory& f,
                     const IOStreams& io);

// The reason is declared required on the command's flag, so code that fills this struct and calls
// runProvidersCordon directly does not pass that check.
struct ProvidersCordonOptions {
  std::string name;
  std::string reason;
};
Error runProvidersCordon(const Context& ctx, const ProvidersCordonOptions& o, const Factory& f,
                         const IOStreams& io);

struct ProvidersUncordonOptions {
  std::string name;
};
Error runProvidersUncordon(const Context& ctx, const ProvidersUncordonOptions& o, const Factory& f,
                           const IOStreams& io);

// Both fields are strings, so swapped values still compile: in a braced initializer the current
// name comes first.
struct ProvidersRenameOptions {
  std::string oldName;
  std::string newName;
};
Error runProvidersRename(const Context& ctx, const ProvidersRenameOptions& o, const Factory& f,
                         const IOStreams& io);

}  // namespace jovix::cmd
