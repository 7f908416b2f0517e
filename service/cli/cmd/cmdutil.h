// What many commands do alike: get the legacy API client (and the workspace
// a name stands for), write a list as a table or JSON as --output asks, and
// run one task per name given.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/jovixsdk/legacy/client.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/cli/args.h"
#include "platform/cli/command.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/json/record.h"
#include "service/cli/cmd/factory.h"
#include "service/cli/tablewriter/tablewriter.h"

namespace jovix::cmd {

struct ClientAndWorkspace {
  std::shared_ptr<legacy::Client> client;
  legacy::Workspace ws;
};

// The factory's legacy client, then findWorkspace of name for user.
Result<ClientAndWorkspace> clientAndWorkspace(const Context& ctx, const Factory& f,
                                              std::string_view name, std::string_view user);

// Writes text and a newline; a stream that fails is "write failed".
Error writeLine(std::ostream& out, std::string_view text);

// Writes value as one JSON text (indented when asked) and a newline.
template <class T>
Error writeJSON(std::ostream& out, const T& value, bool indent = false) {
  auto text = indent ? platform::json::MarshalIndent(value) : platform::json::Marshal(value);
  if (!text.ok()) return text.error();
  return writeLine(out, *text);
}

// Writes rows as a table (nothing when there are none).
template <class T>
Error writeTable(std::ostream& out, const std::vector<T>& rows) {
  Error err = tablewriter::WriteTable(out, static_cast<int>(rows.size()),
                                      [&](int i) -> const T& { return rows[i]; });
  if (err.ok() && !out) err = platform::errors::New("write failed");
  return err;
}

// The usual failure for an --output value other than "human" or "json".
Error unknownOutput(std::string_view output);

// Runs task for each name at once in a logged error group (each failure
// printed as it happens) and returns the group's summary.
Error forEachName(const platform::cli::ArgList& names,
                  const std::function<Error(const std::string&)>& task);

}  // namespace jovix::cmd
