// The typed client's wiring: its configuration (host, base path, schemes,
// token), the constructor that makes one runtime transport for it, and the
// object that holds the client and its transport.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/client.h"
#include "pkg/jovixsdk/client/operations/runtime.h"

namespace jovix::client {

inline constexpr char DefaultHost[] = "localhost";
inline constexpr char DefaultBasePath[] = "/api";
extern const std::vector<std::string> DefaultSchemes;  // {"http"}

struct TransportConfig {
  std::string Host;  // with the port when there is one
  std::string BasePath;
  std::vector<std::string> Schemes;
  std::string Token;

  TransportConfig& WithHost(std::string host) {
    Host = std::move(host);
    return *this;
  }
  TransportConfig& WithSchemes(std::vector<std::string> schemes) {
    Schemes = std::move(schemes);
    return *this;
  }
  TransportConfig& WithToken(std::string token) {
    Token = std::move(token);
    return *this;
  }
};

// "localhost", "/api", DefaultSchemes, no token.
TransportConfig DefaultTransportConfig();

struct JovixHTTPAPI {
  std::shared_ptr<operations::ClientService> Operations;
  std::shared_ptr<operations::Transport> Transport;

  // Replaces the transport here and in Operations.
  void SetTransport(std::shared_ptr<operations::Transport> transport);
};

// Either argument may be absent: the default registry, the default
// configuration.
std::shared_ptr<JovixHTTPAPI> NewHTTPClientWithConfig(const operations::Formats* formats,
                                                      const TransportConfig* config);
std::shared_ptr<JovixHTTPAPI> NewHTTPClient(const operations::Formats* formats);
std::shared_ptr<JovixHTTPAPI> New(std::shared_ptr<operations::Transport> transport,
                                  const operations::Formats* formats, std::string token);

// Built at start-up with the defaults; opens no connection.
extern const std::shared_ptr<JovixHTTPAPI> Default;

}  // namespace jovix::client
