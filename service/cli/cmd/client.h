// The client factory: the one place commands get their API client from. It
// resolves the deployment URL and session token, builds the facade and, when
// asked, warns when the deployment's API version does not fit ours.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "pkg/jovixsdk/jovixsdk.h"
#include "platform/cli/command.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::cmd {

// Shown in the login hint and the login usage text.
inline constexpr char exampleJovixURL[] = "https://jovix.example.com";
// Where the program's releases are listed.
inline constexpr char releasesPageURL[] = "https://github.com/jovix/jovix-cli/releases";

Result<std::shared_ptr<jovixsdk::JovixClient>> newClient(const Context& ctx,
                                                         platform::cli::Command& cmd,
                                                         bool checkVersion);

// The fatal message for a URL or token that could not be looked up.
extern const std::function<Error(const Error&)> errNeedLogin;

// Prints the version mismatch warning on standard error.
void logVersionMismatchError(std::string_view apiVersion);

}  // namespace jovix::cmd
