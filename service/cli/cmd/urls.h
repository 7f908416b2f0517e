// The urls command group: lists, creates (or updates) and removes the DevURLs
// that publish ports of the caller's own workspaces.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/jovixsdk/legacy/client.h"
#include "pkg/jovixsdk/legacy/records_devurls.h"
#include "platform/cli/command.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

// A complete, independent tree on each call (fresh flag values).
std::unique_ptr<platform::cli::Command> urlCmd(const FactoryMaker& mk = defaultFactory);
// "urls create", also known as "urls edit".
std::unique_ptr<platform::cli::Command> createDevURLCmd(const FactoryMaker& mk = defaultFactory);

struct URLsLsOptions {
  std::string workspace;
  std::string output;
};
Error runURLsLs(const Context& ctx, const URLsLsOptions& o, const Factory& f, const IOStreams& io);

// The port as typed; it is checked by the run.
struct URLsRmOptions {
  std::string workspace;
  std::string port;
};
Error runURLsRm(const Context& ctx, const URLsRmOptions& o, const Factory& f, const IOStreams& io);

struct URLsCreateOptions {
  std::string workspace;
  std::string port;
  std::string access;
  std::string name;
  std::string scheme;
};
Error runURLsCreate(const Context& ctx, const URLsCreateOptions& o, const Factory& f,
                    const IOStreams& io);

// A port typed by the user: 1 to 65535 in decimal digits. Text that does not
// parse is reported on standard error at once as well.
Result<uint16_t> validatePort(std::string_view port);

// Whether level is one of the upper-case access levels; reports a refusal
// on standard error.
bool accessLevelIsValid(std::string_view level);

// Whether name may name a DevURL.
bool devURLNameIsValid(std::string_view name);

// The DevURLs of the caller's workspace named name.
Result<std::vector<legacy::DevURL>> urlList(const Context& ctx, const legacy::Client& client,
                                            std::string_view name);

// The identifier of the first DevURL on port.
std::optional<std::string> devURLID(int64_t port, const std::vector<legacy::DevURL>& urls);

}  // namespace jovix::cmd
