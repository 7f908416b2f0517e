// The login command: opens the deployment's token page in the browser, reads
// the pasted token, checks it against the API and stores the session files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/cli/command.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/url/url.h"
#include "service/cli/cmd/factory.h"
#include "service/cli/config/config.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> loginCmd(const FactoryMaker& mk = defaultFactory);

struct LoginOptions {
  std::string url;  // as typed
};
// The token is checked against the URL given, not the configured one.
Error runLogin(const Context& ctx, const LoginOptions& o, const Factory& f, const IOStreams& io);

// The browser exchange, the check and the store for a parsed URL.
Error login(const Context& ctx, const platform::url::URL& u, const IOStreams& io);
// Checks the token by fetching the calling user; warns on a version mismatch.
Error pingAPI(const Context& ctx, const platform::url::URL& u, const std::string& token);
// Writes the URL, then the token; when the token cannot be written the url
// file is put back as it was, so a new URL never pairs with an old token.
Error storeConfig(const platform::url::URL& u, const std::string& token,
                  const config::File& urlFile, const config::File& sessionFile);
// Asks the desktop to open text in the web browser (xdg-open, or open on
// macOS), as an argument vector without a shell.
Error openURL(const std::string& text);

}  // namespace jovix::cmd
