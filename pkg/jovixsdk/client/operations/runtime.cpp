#include "pkg/jovixsdk/client/operations/runtime.h"

#include <algorithm>

namespace jovix::operations {

namespace errors = platform::errors;
namespace http = platform::http;

Formats DefaultFormats() { return Formats{}; }

std::string APIError::text() const {
  return op_ + " (status " + std::to_string(resp_.code) + "): " + resp_.body;
}

std::function<Error(ClientRequest&)> APIKeyAuth(std::string header, std::string value) {
  return [header = std::move(header), value = std::move(value)](ClientRequest& r) -> Error {
    r.headers.Set(header, value);
    return {};
  };
}

Runtime::Runtime(std::string host, std::string basePath, std::vector<std::string> schemes)
    : host_(std::move(host)), basePath_(std::move(basePath)), schemes_(std::move(schemes)) {
  if (basePath_.empty() || basePath_.front() != '/') basePath_.insert(0, "/");
}

const http::Client& Runtime::client() {
  std::call_once(clientOnce_, [this] { client_.emplace(); });
  return *client_;
}

namespace {

std::string pickScheme(const std::vector<std::string>& schemes) {
  if (std::find(schemes.begin(), schemes.end(), "https") != schemes.end()) return "https";
  return schemes.empty() ? "http" : schemes.front();
}

}  // namespace

Result<std::any> Runtime::Submit(const Context& ctx, const ClientOperation& op) {
  ClientRequest req;
  req.path = op.PathPattern;
  if (op.Params) {
    if (Error err = op.Params(req, DefaultFormats())) return err;
  }
  if (op.AuthInfo) {
    if (Error err = op.AuthInfo(req)) return err;
  }

  http::Request hr;
  hr.method = op.Method;
  hr.url.scheme = pickScheme(op.Schemes.empty() ? schemes_ : op.Schemes);
  hr.url.host = host_;
  hr.url.path = basePath_;
  hr.url.AppendPath(req.path);
  hr.url.raw_query = req.query.Encode();
  hr.headers = std::move(req.headers);
  if (!op.ProducesMediaTypes.empty()) hr.headers.Set("Accept", op.ProducesMediaTypes.front());
  if (req.body) {
    std::string type = req.body_media_type;
    if (type.empty()) type = op.ConsumesMediaTypes.empty() ? kJSON : op.ConsumesMediaTypes.front();
    hr.headers.Set("Content-Type", type);
    hr.body = std::move(req.body);
  }

  std::string where = op.Method + " " + hr.url.Redacted();
  auto resp = client().Do(ctx, std::move(hr));
  if (!resp.ok()) return errors::Wrap(resp.error(), where);
  auto body = resp->body.ReadAll(ctx);
  if (!body.ok()) return errors::Wrap(body.error(), "read response of " + op.ID);

  ClientResponse cr;
  cr.code = resp->status_code;
  cr.message = resp->Status();
  cr.headers = resp->headers;
  cr.body = std::move(body).value();
  if (!op.Reader) return std::any();
  return op.Reader(cr, DefaultFormats());
}

}  // namespace jovix::operations
