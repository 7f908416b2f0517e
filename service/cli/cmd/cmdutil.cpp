#include "service/cli/cmd/cmdutil.h"

#include <fmt/format.h>

#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/text/quote.h"
#include "service/cli/clog/errgroup.h"
#include "service/cli/cmd/lookups.h"

namespace jovix::cmd {

namespace errors = platform::errors;

Result<ClientAndWorkspace> clientAndWorkspace(const Context& ctx, const Factory& f,
                                              std::string_view name, std::string_view user) {
  auto client = f.Legacy(ctx);
  if (!client.ok()) return client.error();
  auto ws = findWorkspace(ctx, **client, name, user);
  if (!ws.ok()) return ws.error();
  return ClientAndWorkspace{std::move(*client), std::move(*ws)};
}

Error writeLine(std::ostream& out, std::string_view text) {
  out << text << '\n';
  out.flush();
  if (!out) return errors::New("write failed");
  return {};
}

Error unknownOutput(std::string_view output) {
  return errors::New(fmt::format("unknown --output value {}", platform::text::Quote(output)));
}

Error forEachName(const platform::cli::ArgList& names,
                  const std::function<Error(const std::string&)>& task) {
  auto group = clog::LoggedErrGroup();
  for (const std::string& name : names) {
    group->Go([&task, name]() -> Error { return task(name); });
  }
  return group->Wait();
}

}  // namespace jovix::cmd
