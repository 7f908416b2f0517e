// Looking one setting up in a flag, an environment variable and a session
// file, in that order: the deployment URL and the session token.
#pragma once

#include <string>
#include <string_view>

#include "platform/cli/command.h"
#include "platform/errors/errors.h"
#include "service/cli/config/config.h"

namespace jovix::cmd {

// The first non-empty value of the flag (own or inherited, its default when
// not given), the environment variable and the file; an empty name or a null
// command or file skips that source. None: "value not found".
Result<std::string> readConfigVariable(platform::cli::Command* cmd, std::string_view flagName,
                                       std::string_view envName, const config::File* file);

// "jovix-url", "JOVIX_URL" and the url file.
Result<std::string> configuredJovixURL(platform::cli::Command& cmd);
// "jovix-token", "JOVIX_TOKEN" and the session file.
Result<std::string> configuredJovixAuthToken(platform::cli::Command& cmd);

}  // namespace jovix::cmd
