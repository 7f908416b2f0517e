/*
 * Logging out is a local step: it deletes the stored session file and leaves the url file in
 * place.
 */
#include "platform/fsutil/fsutil.h"
#include "service/cli/clog/log.h"
#include "service/cli/cmd/root.h"
#include "service/cli/config/config.h"

namespace jovix::cmd {

std::unique_ptr<Command> logoutCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "logout";
  c->Short = "Remove local authentication credentials if any exist";
  c->Run = bindRun(std::make_shared<NoOptions>(), mk, runLogout);
  return c;
}

jovix::Error runLogout(const Context&, const NoOptions&, const Factory&, const IOStreams&) {
  jovix::Error err = config::Session.Delete();
  if (err.ok()) {
    clog::LogSuccess("logged out");
    return {};
  }
  // A session that is already gone is what the user wanted, so a repeated logout succeeds with a
  // notice; other failures are returned.
  if (platform::fsutil::IsNotExist(err)) {
    clog::LogInfo("no active session");
    return {};
  }
  return platform::errors::Wrap(err, "delete session");
}

}  // namespace jovix::cmd
