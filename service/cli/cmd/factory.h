// What a command's run takes from outside the command: the clients it talks
// to, through a factory, and the streams it reads and writes. Commands bind
// their flags into an options struct when they are made; the Run that
// bindRun makes passes those options to a run function that needs nothing
// else, so a test can call it with a fake client and its own streams.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/cli/command.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::jovixsdk {
class JovixClient;
}
namespace jovix::legacy {
class Client;
}

namespace jovix::cmd {

struct Factory {
  // The facade for the configured deployment; with checkVersion, an API
  // version that does not fit ours is warned about.
  std::function<Result<std::shared_ptr<jovixsdk::JovixClient>>(const Context&, bool checkVersion)>
      Client;
  // The deployment URL as --jovix-url, JOVIX_URL or the url file gives it.
  std::function<Result<std::string>()> URL;

  // The facade's legacy client, API version checked; its errors unchanged.
  Result<std::shared_ptr<legacy::Client>> Legacy(const Context& ctx) const;
};

// Makes the factory for one run of a command.
using FactoryMaker = std::function<Factory(platform::cli::Command&)>;
// The real one: newClient with the command's --jovix-url and --jovix-token.
Factory defaultFactory(platform::cli::Command& cmd);

struct IOStreams {
  std::istream& In;
  std::ostream& Out;
  std::ostream& Err;
};
inline IOStreams streamsOf(platform::cli::Command& cmd) {
  return IOStreams{cmd.InOrStdin(), cmd.OutOrStdout(), cmd.ErrOrStderr()};
}

// The options of a command without flags or positional words.
struct NoOptions {};

template <class O>
using RunWith = Error (*)(const Context&, const O&, const Factory&, const IOStreams&);

// The command's Run: puts the positional words into the options through
// setArgs (when given) and calls run with this run's factory and streams.
template <class O, class SetArgs = std::nullptr_t>
platform::cli::RunFunc bindRun(std::shared_ptr<O> o, FactoryMaker mk, RunWith<O> run,
                               SetArgs setArgs = nullptr) {
  return [o = std::move(o), mk = std::move(mk), run,
          setArgs](platform::cli::Command& cmd, const platform::cli::ArgList& args) -> Error {
    if constexpr (!std::is_null_pointer_v<SetArgs>) setArgs(*o, args);
    return run(cmd.Context(), *o, mk(cmd), streamsOf(cmd));
  };
}

}  // namespace jovix::cmd
