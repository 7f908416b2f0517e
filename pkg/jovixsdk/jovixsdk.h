// The facade a command gets from the client factory: for one deployment URL
// and session token it holds the legacy client and the typed client. It is
// immutable once built and makes no request while being built.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "pkg/jovixsdk/client/operations/client.h"
#include "pkg/jovixsdk/legacy/interface.h"
#include "platform/errors/errors.h"
#include "platform/http/client.h"
#include "platform/url/url.h"

namespace jovix::jovixsdk {

class JovixClient {
 public:
  virtual ~JovixClient() = default;
  virtual std::shared_ptr<legacy::Client> Legacy() const = 0;
  virtual std::shared_ptr<operations::ClientService> OpenAPI() const = 0;
};

struct ClientOptions {
  std::optional<platform::url::URL> BaseURL;  // required
  std::string Token;                          // required
  std::optional<platform::http::Client> HTTPClient;
};

class DefaultClient : public JovixClient {
 public:
  DefaultClient(std::shared_ptr<operations::ClientService> openapi,
                std::shared_ptr<legacy::Client> legacy, platform::url::URL baseURL,
                platform::http::Client httpClient, std::string token)
      : openapi_(std::move(openapi)),
        legacy_(std::move(legacy)),
        baseURL_(std::move(baseURL)),
        httpClient_(std::move(httpClient)),
        token_(std::move(token)) {}

  std::shared_ptr<legacy::Client> Legacy() const override { return legacy_; }
  std::shared_ptr<operations::ClientService> OpenAPI() const override { return openapi_; }

 private:
  std::shared_ptr<operations::ClientService> openapi_;
  std::shared_ptr<legacy::Client> legacy_;
  platform::url::URL baseURL_;
  platform::http::Client httpClient_;
  std::string token_;
};

// The legacy client joins its paths under the base URL's path; the typed
// client addresses "/api" on the base URL's scheme and host.
Result<std::shared_ptr<JovixClient>> NewClient(ClientOptions opts);

}  // namespace jovix::jovixsdk
