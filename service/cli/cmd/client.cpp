#include "service/cli/cmd/client.h"

#include <fmt/format.h>

#include "service/cli/clog/clog.h"
#include "service/cli/cmd/session.h"
#include "service/cli/version/version.h"

namespace jovix::cmd {

namespace errors = platform::errors;

const std::function<Error(const Error&)> errNeedLogin = [](const Error& err) {
  return clog::Fatal("failed to read session credentials", err.text(),
                     clog::Hintf("did you run \"jovix login [{}]\"?", exampleJovixURL));
};

void logVersionMismatchError(std::string_view apiVersion) {
  clog::LogWarn("version mismatch detected", fmt::format("Jovix CLI version: {}", version::Version),
                fmt::format("Jovix API version: {}", apiVersion), "",
                clog::Tipf("download the appropriate version here: {}", releasesPageURL),
                clog::Tipf("alternatively, run `jovix update`"));
}

Result<std::shared_ptr<jovixsdk::JovixClient>> newClient(const Context& ctx,
                                                         platform::cli::Command& cmd,
                                                         bool checkVersion) {
  auto rawURL = configuredJovixURL(cmd);
  if (!rawURL.ok()) return errNeedLogin(rawURL.error());
  auto token = configuredJovixAuthToken(cmd);
  if (!token.ok()) return errNeedLogin(token.error());

  auto u = platform::url::Parse(*rawURL);
  if (!u.ok()) {
    return errors::WithCause("url malformed: " + u.error().text() +
                                 " try running \"jovix login\" with a valid URL",
                             u.error());
  }

  jovixsdk::ClientOptions opts;
  opts.BaseURL = std::move(u).value();
  opts.Token = std::move(token).value();
  auto client = jovixsdk::NewClient(std::move(opts));
  if (!client.ok()) return errors::Wrap(client.error(), "failed to create new legacy.Client");

  if (checkVersion) {
    auto apiVersion = (*client)->Legacy()->APIVersion(ctx);
    if (!apiVersion.ok()) return apiVersion.error();
    if (!apiVersion->empty() && !version::VersionsMatch(*apiVersion)) {
      logVersionMismatchError(*apiVersion);
    }
  }
  return client;
}

}  // namespace jovix::cmd
