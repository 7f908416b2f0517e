/*
 * Wires the typed client: a configuration becomes one runtime transport, and that transport is
 * shared by the returned object and its operations. The constructors form a chain in which the
 * shorter ones fill in defaults and pass on to New.
 */
#include "pkg/jovixsdk/client/client.h"

namespace jovix::client {

const std::vector<std::string> DefaultSchemes = {"http"};

TransportConfig DefaultTransportConfig() {
  return TransportConfig{DefaultHost, DefaultBasePath, DefaultSchemes, ""};
}

void JovixHTTPAPI::SetTransport(std::shared_ptr<operations::Transport> transport) {
  // Copied here and moved only in the next step; the other order would leave this object with an
  // empty pointer.
  Transport = transport;
  if (Operations) Operations->SetTransport(std::move(transport));
}

std::shared_ptr<JovixHTTPAPI> New(std::shared_ptr<operations::Transport> transport,
                                  const operations::Formats* formats, std::string token) {
  // A null formats selects the default registry.
  operations::Formats f = formats ? *formats : operations::DefaultFormats();
  auto api = std::make_shared<JovixHTTPAPI>();
  api->Transport = transport;
  api->Operations = operations::New(std::move(transport), f, std::move(token));
  return api;
}

std::shared_ptr<JovixHTTPAPI> NewHTTPClientWithConfig(const operations::Formats* formats,
                                                      const TransportConfig* config) {
  TransportConfig cfg = config ? *config : DefaultTransportConfig();
  auto transport = std::make_shared<operations::Runtime>(cfg.Host, cfg.BasePath, cfg.Schemes);
  return New(std::move(transport), formats, cfg.Token);
}

std::shared_ptr<JovixHTTPAPI> NewHTTPClient(const operations::Formats* formats) {
  return NewHTTPClientWithConfig(formats, nullptr);
}

// Must stay below DefaultSchemes: objects in one source file are initialized in order of
// definition, and this one copies the schemes while it is being built.
const std::shared_ptr<JovixHTTPAPI> Default = NewHTTPClient(nullptr);

}  // namespace jovix::client
