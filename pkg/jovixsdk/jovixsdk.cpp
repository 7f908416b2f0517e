/*
 * Builds the facade from one URL and token: both are checked first, then the legacy client and the
 * typed client are made from them and handed to one DefaultClient.
 */
#include "pkg/jovixsdk/jovixsdk.h"

#include "pkg/jovixsdk/client/client.h"
#include "pkg/jovixsdk/legacy/client.h"

namespace jovix::jovixsdk {

namespace errors = platform::errors;

Result<std::shared_ptr<JovixClient>> NewClient(ClientOptions opts) {
  // Kept for callers; neither inner client is given it.
  platform::http::Client hc = opts.HTTPClient ? *opts.HTTPClient : platform::http::Client();
  if (!opts.BaseURL) return errors::New("the BaseURL parameter is required");
  if (opts.Token.empty()) return errors::New("the Token parameter is required");

  legacy::ClientOptions lo;
  lo.BaseURL = *opts.BaseURL;
  lo.Token = opts.Token;
  // The token is not empty here, so this takes the branch without a password login.
  auto legacyClient = legacy::NewClient(std::move(lo));
  if (!legacyClient.ok()) {
    return errors::Wrap(legacyClient.error(), "failed to create new jovix.Client");
  }

  client::TransportConfig cfg = client::DefaultTransportConfig();
  cfg.WithHost(opts.BaseURL->host).WithSchemes({opts.BaseURL->scheme}).WithToken(opts.Token);
  auto api = client::NewHTTPClientWithConfig(nullptr, &cfg);

  // URL and token are moved only now because the steps above still read them.
  return std::shared_ptr<JovixClient>(std::make_shared<DefaultClient>(
      api->Operations, std::move(legacyClient).value(), std::move(*opts.BaseURL), std::move(hc),
      std::move(opts.Token)));
}

}  // namespace jovix::jovixsdk
