// The runtime the typed client rides on: operation descriptors (method, path,
// a parameter writer, an authentication writer, a reader of the answer) and
// a transport made for a host, a base path and a scheme list that submits
// them over HTTP with JSON or raw-byte bodies.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/http/client.h"
#include "platform/http/headers.h"
#include "platform/url/url.h"

namespace jovix::operations {

// The string-format registry handed to every reader. No format is
// registered beyond the built-in ones, so it carries nothing yet.
struct Formats {};
Formats DefaultFormats();

// What a parameter writer fills.
struct ClientRequest {
  std::string path;  // the operation's path, parameters filled in
  platform::url::Values query;
  platform::http::Headers headers;
  // A body written as it is (JSON text, or raw bytes with kOctetStream).
  std::optional<std::string> body;
  std::string body_media_type;  // the consumes type when empty
};

struct ClientResponse {
  int code = 0;
  std::string message;  // "404 Not Found"
  platform::http::Headers headers;
  std::string body;
};

inline constexpr char kJSON[] = "application/json";
inline constexpr char kOctetStream[] = "application/octet-stream";

struct ClientOperation {
  std::string ID;
  std::string Method;
  std::string PathPattern;
  std::vector<std::string> ProducesMediaTypes{kJSON};
  std::vector<std::string> ConsumesMediaTypes{kJSON};
  std::vector<std::string> Schemes;  // the transport's when empty
  std::function<Error(ClientRequest&, const Formats&)> Params;
  std::function<Error(ClientRequest&)> AuthInfo;
  // Turns the answer into the operation's result; an undeclared code should
  // come back as an APIError.
  std::function<Result<std::any>(const ClientResponse&, const Formats&)> Reader;
};

// An answer with a status the operation does not declare.
class APIError : public platform::errors::Payload {
 public:
  APIError(std::string op, ClientResponse resp) : op_(std::move(op)), resp_(std::move(resp)) {}
  int Code() const { return resp_.code; }
  const ClientResponse& Response() const { return resp_; }
  // "<op> (status <code>): <body>"
  std::string text() const override;

 private:
  std::string op_;
  ClientResponse resp_;
};

// An authentication writer that sets header to value (even an empty one).
std::function<Error(ClientRequest&)> APIKeyAuth(std::string header, std::string value);

class Transport {
 public:
  virtual ~Transport() = default;
  virtual Result<std::any> Submit(const Context& ctx, const ClientOperation& op) = 0;
};

// HTTP transport for scheme://host + basePath + the operation's path.
// "https" is used when the scheme list holds it, else its first entry.
class Runtime : public Transport {
 public:
  Runtime(std::string host, std::string basePath, std::vector<std::string> schemes);

  const std::string& Host() const { return host_; }
  const std::string& BasePath() const { return basePath_; }
  const std::vector<std::string>& Schemes() const { return schemes_; }

  Result<std::any> Submit(const Context& ctx, const ClientOperation& op) override;

 private:
  // The default HTTP client, made at the first call so that building a
  // runtime costs nothing.
  const platform::http::Client& client();

  std::string host_;
  std::string basePath_;
  std::vector<std::string> schemes_;
  std::once_flag clientOnce_;
  std::optional<platform::http::Client> client_;
};

}  // namespace jovix::operations
