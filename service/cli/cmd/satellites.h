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
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

// A complete, independent tree on each call.
std::unique_ptr<platform::cli::Command> satellitesCmd(const FactoryMaker& mk = defaultFactory);

std::unique_ptr<platform::cli::Command> createSatelliteCmd(const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> listSatellitesCmd(const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> deleteSatelliteCmd(const FactoryMaker& mk = defaultFactory);

// The key is fetched from accessURL, shown on io.Out and confirmed on io.In.
struct SatellitesCreateOptions {
  std::string name;
  std::string accessURL;
};
Error runSatellitesCreate(const Context& ctx, const SatellitesCreateOptions& o, const Factory& f,
                          const IOStreams& io);
Error runSatellitesLs(const Context& ctx, const NoOptions& o, const Factory& f,
                      const IOStreams& io);
struct SatellitesRmOptions {
  std::string name;
};
Error runSatellitesRm(const Context& ctx, const SatellitesRmOptions& o, const Factory& f,
                      const IOStreams& io);

// Where a satellite serves its public key: the access URL with its path
// replaced; scheme, host, port and query stay.
Result<platform::url::URL> satelliteKeyURL(std::string_view accessURL);

// Reads one line holding exactly one word; "y" or "yes" in any case
// confirms. Anything else fails: an unreadable line with "scan line: ...",
// another word with "request canceled".
Error getConfirmation(std::istream& in);

}  // namespace jovix::cmd
