#include "service/cli/cmd/factory.h"

#include "pkg/jovixsdk/jovixsdk.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/session.h"

namespace jovix::cmd {

Result<std::shared_ptr<legacy::Client>> Factory::Legacy(const Context& ctx) const {
  auto facade = Client(ctx, true);
  if (!facade.ok()) return facade.error();
  return (*facade)->Legacy();
}

Factory defaultFactory(platform::cli::Command& cmd) {
  return Factory{
      [&cmd](const Context& ctx, bool checkVersion) { return newClient(ctx, cmd, checkVersion); },
      [&cmd] { return configuredJovixURL(cmd); }};
}

}  // namespace jovix::cmd
