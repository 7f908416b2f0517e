// HTTPError: a response whose status the caller rejected, with the
// deployment's JSON error envelope (APIError) decoded from its body at most
// once. It travels as an error payload, so callers find it with errors::As.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/http/client.h"
#include "platform/json/record.h"

namespace jovix::legacy {

struct APIErrorMsg {
  std::string msg;
  std::string code;
  platform::json::RawMessage details;

  static constexpr auto Describe() {
    namespace json = platform::json;
    return json::Fields(json::Field("Message", "msg", &APIErrorMsg::msg),
                        json::Field("Code", "code", &APIErrorMsg::code),
                        json::Field("Details", "details", &APIErrorMsg::details));
  }
};

// {"error": {"msg", "code", "details"}}
struct APIError {
  APIErrorMsg err;

  static constexpr auto Describe() {
    namespace json = platform::json;
    return json::Fields(json::Field("Err", "error", &APIError::err));
  }
};

// Error bodies are held whole in memory; beyond this they are cut.
inline constexpr size_t kMaxErrorBody = 4 << 20;

class HTTPError : public platform::errors::Payload {
 public:
  // url should already be redacted; body is the whole (or capped) body.
  HTTPError(std::string url, int statusCode, std::string body, Error readErr = {})
      : url_(std::move(url)),
        statusCode_(statusCode),
        body_(std::move(body)),
        cachedErr_(std::move(readErr)),
        decoded_(!cachedErr_.ok()) {}

  // The decoded envelope, or the failure of reading or decoding the body.
  Result<APIError> Payload() const;
  int StatusCode() const { return statusCode_; }
  const std::string& URL() const { return url_; }
  const std::string& Body() const { return body_; }

  // The envelope's "msg" when there is one, else "<url>: <code> <reason>".
  std::string Error() const;
  std::string text() const override { return Error(); }

 private:
  std::string url_;
  int statusCode_;
  std::string body_;
  mutable std::mutex mu_;
  mutable std::optional<APIError> cached_;
  mutable jovix::Error cachedErr_;
  mutable bool decoded_;
};

// Reads the response body (up to kMaxErrorBody) and records the request's
// URL, without its password, and the status. The body is not closed here.
jovix::Error NewHTTPError(platform::http::Response& resp,
                          const Context& ctx = platform::context::Background());

// The same for an answer already read (a refused WebSocket upgrade).
jovix::Error NewHTTPError(std::string url, int statusCode, std::string body);

}  // namespace jovix::legacy
