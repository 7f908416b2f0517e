// The runtime the typed client rides on: operation descriptors (method, path,
// a parameter writer, an authentication writer, a reader of the answer) and
// a transport made for a host, a base path and a scheme list that submits
// them over HTTP with JSON or raw-byte bodies.
#pragma once

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/http/client.h"
#include "platform/http/headers.h"
#include "platform/json/writer.h"
#include "platform/url/url.h"

namespace jovix::operations {

// The string-format registry handed to every reader. No format is
// registered beyond the built-in ones, so it carries nothing yet.
struct Formats {};
Formats DefaultFormats();

inline constexpr char kJSON[] = "application/json";
inline constexpr char kOctetStream[] = "application/octet-stream";

// The time limit of a request that runs without a caller's context.
inline constexpr std::chrono::milliseconds kDefaultTimeout{30000};

// What a parameter writer fills.
struct ClientRequest {
  // The path pattern; its "{name}" placeholders are replaced by the path
  // parameters, each escaped as one path segment.
  std::string path;
  std::vector<std::pair<std::string, std::string>> path_params;
  platform::url::Values query;
  platform::http::Headers headers;
  // At most one body: bytes sent as they are, a stream, or a record that the
  // writer of the consumed media type encodes (body_json gives its JSON
  // written with the options given).
  std::optional<std::string> body;
  std::shared_ptr<platform::http::BodySource> body_stream;
  std::function<Result<std::string>(const platform::json::WriteOptions&)> body_json;
  std::chrono::milliseconds timeout = kDefaultTimeout;

  void SetPathParam(std::string name, std::string value) {
    path_params.emplace_back(std::move(name), std::move(value));
  }
  bool has_body() const { return body.has_value() || body_stream || body_json; }
};

// Where a body parser puts what it reads: one payload of the caller's type.
class DecodeTarget {
 public:
  virtual ~DecodeTarget() = default;
  // Decodes the first JSON value of body; json::EndOfInput() when the body
  // holds none.
  virtual Error FromJSON(std::string_view body) = 0;
  // Takes body as plain bytes.
  virtual Error FromText(std::string_view body) = 0;
};

// A response body parser for one media type.
class Consumer {
 public:
  virtual ~Consumer() = default;
  virtual Error Consume(std::string_view body, DecodeTarget& target) const = 0;
};
const Consumer& JSONConsumer();
// For text and byte media types; an empty body reads as nothing.
const Consumer& TextConsumer();
// The parser for a Content-Type value (JSON when it is empty), or null.
const Consumer* ConsumerFor(std::string_view content_type);

struct ClientResponse {
  int code = 0;
  std::string message;  // "404 Not Found"
  platform::http::Headers headers;
  std::string body;
  // The parser the runtime picked by media type; JSON when unset.
  const Consumer* consumer = nullptr;

  const Consumer& parser() const { return consumer ? *consumer : JSONConsumer(); }
};

struct ClientOperation {
  std::string ID;
  std::string Method;
  std::string PathPattern;
  std::vector<std::string> ProducesMediaTypes{kJSON};
  std::vector<std::string> ConsumesMediaTypes{kJSON};
  std::vector<std::string> Schemes;  // used only when the transport has none
  std::function<Error(ClientRequest&, const Formats&)> Params;
  std::function<Error(ClientRequest&)> AuthInfo;
  // Turns the answer into the operation's result; an undeclared code should
  // come back as an APIError.
  std::function<Result<std::any>(const ClientResponse&, const Formats&)> Reader;
  // The call's context; without one the request runs under its time limit.
  std::optional<Context> Ctx;
  // Sends instead of the transport's own client when set.
  std::optional<platform::http::Client> HTTPClient;
};

// An answer with a status the operation does not declare.
class APIError : public platform::errors::Payload {
 public:
  APIError(std::string op, ClientResponse resp) : op_(std::move(op)), resp_(std::move(resp)) {}
  const std::string& OperationName() const { return op_; }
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
  virtual Result<std::any> Submit(const ClientOperation& op) = 0;

  // Submits op under ctx unless op names its own context.
  Result<std::any> Submit(const Context& ctx, ClientOperation op) {
    if (!op.Ctx) op.Ctx = ctx;
    return Submit(op);
  }
};

// HTTP transport for scheme://host + basePath + the operation's path.
// "https" is used when the scheme list holds it, else its first entry.
class Runtime : public Transport {
 public:
  Runtime(std::string host, std::string basePath, std::vector<std::string> schemes);

  const std::string& Host() const { return host_; }
  const std::string& BasePath() const { return basePath_; }
  const std::vector<std::string>& Schemes() const { return schemes_; }

  using Transport::Submit;
  Result<std::any> Submit(const ClientOperation& op) override;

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
