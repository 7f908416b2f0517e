// The satellites command group: registers a satellite deployment after
// fetching its public key from the satellite itself and asking the user,
// lists the registered satellites and removes one by name.
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cli/command.h"
#include "platform/errors/errors.h"
#include "platform/url/url.h"

namespace jovix::cmd {

// A complete, independent tree on each call.
std::unique_ptr<platform::cli::Command> satellitesCmd();

std::unique_ptr<platform::cli::Command> createSatelliteCmd();
std::unique_ptr<platform::cli::Command> listSatellitesCmd();
std::unique_ptr<platform::cli::Command> deleteSatelliteCmd();

// Where a satellite serves its public key: the access URL with its path
// replaced; scheme, host, port and query stay.
Result<platform::url::URL> satelliteKeyURL(std::string_view accessURL);

// Reads one line holding exactly one word; "y" or "yes" in any case
// confirms. Anything else fails: an unreadable line with "scan line: ...",
// another word with "request canceled".
Error getConfirmation(std::istream& in);

}  // namespace jovix::cmd
