// DefaultClient: the client of the deployment's REST API and streams. It
// holds the base URL, an HTTP client and the session token, nothing else, so
// it is immutable and may be shared by any number of threads. request,
// requestBody and dialWebsocket are what every operation is built on.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/jovixsdk/legacy/interface.h"
#include "pkg/jovixsdk/legacy/request_options.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/http/client.h"
#include "platform/json/decoder.h"
#include "platform/json/record.h"
#include "platform/url/url.h"
#include "platform/websocket/websocket.h"

namespace jovix::legacy {

struct ClientOptions {
  std::optional<platform::url::URL> BaseURL;         // required
  std::optional<platform::http::Client> HTTPClient;  // default client when absent
  std::string Token;                                 // used as is when not empty
  std::string Email;  // with Password, for a login when Token is empty
  std::string Password;
};

// A value to send as JSON, encoded when the request is built.
using JSONBody = std::function<Result<std::string>()>;
// Decodes an answer from the response stream into the caller's destination.
using JSONDest = std::function<Error(platform::json::Decoder&)>;

template <class T>
JSONBody SendJSON(const T& v) {
  return [&v]() { return platform::json::Marshal(v); };
}

template <class T>
JSONDest Into(T& out) {
  return [&out](platform::json::Decoder& d) { return d.Decode(out); };
}

class DefaultClient : public Client {
 public:
  DefaultClient(platform::url::URL baseURL, platform::http::Client httpClient, std::string token)
      : baseURL_(std::make_shared<const platform::url::URL>(std::move(baseURL))),
        httpClient_(std::move(httpClient)),
        token_(std::move(token)) {}

  Result<std::string> APIVersion(const Context& ctx) const override;
  platform::url::URL BaseURL() const override { return *baseURL_; }
  std::string Token() const override { return token_; }
  Result<User> UserByID(const Context& ctx, std::string_view id) const override;
#include "pkg/jovixsdk/legacy/default_client_ops.inc"

  // For the operations ------------------------------------------------------

  // Builds and sends one REST request below the base URL's path; the answer
  // is returned whatever its status.
  Result<platform::http::Response> request(const Context& ctx, std::string_view method,
                                           std::string_view path, const JSONBody& in = nullptr,
                                           const requestOptionList& opts = {}) const;
  // A request whose answer must have a 2xx status and, when out is given, a
  // JSON body decoded into it.
  Error requestBody(const Context& ctx, std::string_view method, std::string_view path,
                    const JSONBody& in = nullptr, const JSONDest& out = nullptr,
                    const requestOptionList& opts = {}) const;
  // A request that succeeds on status 200 only; another status is the
  // response's HTTPError itself.
  Error requestExact200(const Context& ctx, std::string_view method, std::string_view path,
                        const JSONBody& in = nullptr, const requestOptionList& opts = {}) const;
  // A WebSocket at path on the base URL's host (the base path is dropped);
  // only a base URL override applies.
  Result<platform::websocket::Conn> dialWebsocket(const Context& ctx, std::string_view path,
                                                  const requestOptionList& opts = {}) const;

  // The REST URL of an operation path: the base (or override) with one
  // trailing "/" cut from its path, the path appended, the query replaced
  // when one is set.
  platform::url::URL restURL(std::string_view path, const requestOptions& o) const;
  // The WebSocket URL: the base (or override) with its path replaced.
  platform::url::URL websocketURL(std::string_view path, const requestOptions& o) const;

 private:
  std::shared_ptr<const platform::url::URL> baseURL_;
  platform::http::Client httpClient_;
  std::string token_;
};

// An identifier or name for one segment of an operation path: "", ".", ".."
// and texts holding "/" are refused, so no input can reach another route.
Result<std::string> pathSegment(std::string_view id);

// A client from the options: with a token as it is, else after a password
// login (5 s at most). No request is made when a token is given.
Result<std::shared_ptr<DefaultClient>> NewClient(ClientOptions opts);

}  // namespace jovix::legacy
