// ProxyConfig: which proxy, if any, a request goes through, chosen from the
// HTTP_PROXY, HTTPS_PROXY and NO_PROXY settings (upper case first, then lower
// case). Loopback destinations never use a proxy.
#pragma once

#include <optional>
#include <string>

#include "platform/errors/errors.h"
#include "platform/url/url.h"

namespace jovix::platform::http {

struct ProxyConfig {
  std::string http_proxy;   // for http (and ws) URLs
  std::string https_proxy;  // for https (and wss) URLs
  std::string no_proxy;     // comma-separated exclusions

  // Reads HTTP_PROXY/http_proxy, HTTPS_PROXY/https_proxy, NO_PROXY/no_proxy.
  static ProxyConfig FromEnvironment();

  // The proxy URL for a request to target, nullopt for a direct connection,
  // or an error when the configured proxy address cannot be parsed.
  Result<std::optional<url::URL>> ProxyFor(const url::URL& target) const;
};

// "host:port" of a URL, with the scheme's default port when none is given.
std::string CanonicalAddr(const url::URL& u);
// The default port of http/ws (80) and https/wss (443); "" otherwise.
std::string DefaultPort(const std::string& scheme);

}  // namespace jovix::platform::http
