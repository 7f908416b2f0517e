#include "service/cli/cmd/session.h"

#include <cstdlib>

#include "platform/text/quote.h"

namespace jovix::cmd {

Result<std::string> readConfigVariable(platform::cli::Command* cmd, std::string_view flagName,
                                       std::string_view envName, const config::File* file) {
  if (cmd && !flagName.empty()) {
    auto v = cmd->GetString(flagName);
    if (!v.ok()) return platform::errors::Wrap(v.error(), "cli flag");
    if (!v->empty()) return *v;
  }
  if (!envName.empty()) {
    const char* v = std::getenv(std::string(envName).c_str());
    if (v && *v) return std::string(v);
  }
  if (file) {
    auto v = file->Read();
    if (!v.ok()) {
      return platform::errors::Wrap(v.error(),
                                    "config " + platform::text::Quote(file->name()) + " read");
    }
    if (!v->empty()) return *v;
  }
  return platform::errors::New("value not found");
}

Result<std::string> configuredJovixURL(platform::cli::Command& cmd) {
  return readConfigVariable(&cmd, "jovix-url", "JOVIX_URL", &config::URL);
}

Result<std::string> configuredJovixAuthToken(platform::cli::Command& cmd) {
  return readConfigVariable(&cmd, "jovix-token", "JOVIX_TOKEN", &config::Session);
}

}  // namespace jovix::cmd
