#include "pkg/jovixsdk/legacy/http_error.h"

#include "platform/http/status.h"

namespace jovix::legacy {

Result<APIError> HTTPError::Payload() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (!decoded_) {
    decoded_ = true;
    APIError e;
    if (jovix::Error err = platform::json::Unmarshal(body_, e); !err.ok()) {
      cachedErr_ = err;
    } else {
      cached_ = std::move(e);
    }
  }
  if (!cachedErr_.ok()) return cachedErr_;
  return *cached_;
}

std::string HTTPError::Error() const {
  auto p = Payload();
  // An unreadable body, bad JSON or an empty msg falls through to a text such as "<url>: 404 Not
  // Found".
  if (p.ok() && !p->err.msg.empty()) return p->err.msg;
  return url_ + ": " + std::to_string(statusCode_) + " " + platform::http::StatusText(statusCode_);
}

jovix::Error NewHTTPError(platform::http::Response& resp, const Context& ctx) {
  auto body = resp.body.ReadAll(ctx, kMaxErrorBody);
  std::string url = resp.url.Redacted();
  // A failed read still yields an HTTPError with URL and status; the constructor marks it as
  // decoded, so Payload() returns the read error.
  if (!body.ok()) {
    return platform::errors::Make<HTTPError>(std::move(url), resp.status_code, std::string(),
                                             body.error());
  }
  return platform::errors::Make<HTTPError>(std::move(url), resp.status_code,
                                           std::move(body).value());
}

jovix::Error NewHTTPError(std::string url, int statusCode, std::string body) {
  return platform::errors::Make<HTTPError>(std::move(url), statusCode, std::move(body));
}

}  // namespace jovix::legacy
