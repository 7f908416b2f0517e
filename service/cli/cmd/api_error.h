// Turns the deployment's structured error envelopes ("verbose",
// "precondition", "wac_template") into readable CLI errors.
#pragma once

#include "platform/errors/errors.h"

namespace jovix::cmd {

// A new CLIError for an HTTPError whose envelope it can read; otherwise err
// unchanged. Never fails.
Error handleAPIError(const Error& err);

}  // namespace jovix::cmd
