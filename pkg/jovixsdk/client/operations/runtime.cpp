#include "pkg/jovixsdk/client/operations/runtime.h"

#include <algorithm>
#include <cctype>

#include "platform/json/parse.h"

namespace jovix::operations {

namespace errors = platform::errors;
namespace http = platform::http;
namespace url = platform::url;

Formats DefaultFormats() { return Formats{}; }

std::string APIError::text() const {
  return op_ + " (status " + std::to_string(resp_.code) + "): " + resp_.body;
}

std::function<Error(ClientRequest&)> APIKeyAuth(std::string header, std::string value) {
  // The closure owns both strings, so the writer can outlive the caller's arguments and be run for
  // many requests.
  return [header = std::move(header), value = std::move(value)](ClientRequest& r) -> Error {
    r.headers.Set(header, value);
    return {};
  };
}

namespace {

class JSONParser : public Consumer {
 public:
  // An empty body is passed on too, so the target decides what it means; the text parser stops
  // earlier instead.
  Error Consume(std::string_view body, DecodeTarget& target) const override {
    return target.FromJSON(body);
  }
};

class TextParser : public Consumer {
 public:
  Error Consume(std::string_view body, DecodeTarget& target) const override {
    if (body.empty()) return {};
    return target.FromText(body);
  }
};

// Reduces a Content-Type value to its bare type for exact comparison: " Text/HTML ; charset=utf-8"
// becomes "text/html". Without a ';' the whole value is kept.
std::string MediaType(std::string_view content_type) {
  std::string_view mt = content_type.substr(0, content_type.find(';'));
  while (!mt.empty() && (mt.front() == ' ' || mt.front() == '\t')) mt.remove_prefix(1);
  while (!mt.empty() && (mt.back() == ' ' || mt.back() == '\t')) mt.remove_suffix(1);
  std::string out(mt);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool IsJSON(std::string_view media_type) { return MediaType(media_type) == kJSON; }

// {"http", "https"} gives "https" whatever the order. An empty list gives an empty string, which
// tells Submit to try the next source.
std::string ChooseScheme(const std::vector<std::string>& schemes) {
  if (std::find(schemes.begin(), schemes.end(), "https") != schemes.end()) return "https";
  return schemes.empty() ? std::string() : schemes.front();
}

// Escapes the literal text of a path pattern; "/" stays a separator.
std::string EscapePathText(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned bytes keep c >> 4 within 0 to 15 even above 127: 0xC3 gives the indexes 12 and 3,
  // hence "%C3".
  for (unsigned char c : s) {
    if (std::isalnum(c) || std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) !=
                               std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// base path joined with the pattern, every placeholder with a parameter
// replaced by its value as one escaped segment (an empty value stays an
// empty segment; "." and ".." would change the path and are refused).
Result<std::string> FormPath(const std::string& base, const ClientRequest& req) {
  url::URL b;
  b.path = base;
  std::string out = b.EscapedPath();
  while (!out.empty() && out.back() == '/') out.pop_back();
  const std::string& pattern = req.path;
  // Trailing slashes of the base are gone by now, so base "/" and pattern "/v0/users" give
  // "/v0/users", while "v0/users" needs the slash added here.
  if (pattern.empty() || pattern.front() != '/') out += '/';
  size_t i = 0;
  while (i < pattern.size()) {
    size_t open = pattern.find('{', i);
    // With no '{' left, close becomes npos as well, so one test covers both the plain tail and a
    // '{' that is never closed.
    size_t close = open == std::string::npos ? open : pattern.find('}', open);
    if (close == std::string::npos) {
      out += EscapePathText(std::string_view(pattern).substr(i));
      break;
    }
    out += EscapePathText(std::string_view(pattern).substr(i, open - i));
    std::string_view name = std::string_view(pattern).substr(open + 1, close - open - 1);
    // The first parameter of a name wins; later duplicates are ignored.
    auto it = std::find_if(req.path_params.begin(), req.path_params.end(),
                           [&](const auto& p) { return p.first == name; });
    if (it == req.path_params.end()) {
      // A placeholder nobody filled stays as literal text, so "{id}" goes out as "%7Bid%7D" and
      // raises no error.
      out += EscapePathText(std::string_view(pattern).substr(open, close - open + 1));
    } else if (!it->second.empty()) {
      auto seg = url::PathSegment(it->second);
      if (!seg.ok()) return errors::Wrap(seg.error(), "path parameter " + std::string(name));
      out += *seg;
    }
    i = close + 1;
  }
  return out;
}

}  // namespace

const Consumer& JSONConsumer() {
  static const JSONParser parser;
  return parser;
}

const Consumer& TextConsumer() {
  static const TextParser parser;
  return parser;
}

// The match is exact: "application/problem+json" is not taken as JSON and gives null.
const Consumer* ConsumerFor(std::string_view content_type) {
  std::string mt = MediaType(content_type);
  if (mt.empty() || mt == kJSON) return &JSONConsumer();
  if (mt == "text/plain" || mt == "text/html" || mt == "text/csv" || mt == kOctetStream)
    return &TextConsumer();
  return nullptr;
}

Runtime::Runtime(std::string host, std::string basePath, std::vector<std::string> schemes)
    : host_(std::move(host)), basePath_(std::move(basePath)), schemes_(std::move(schemes)) {
  // FormPath relies on a leading slash: "" becomes "/" and "v1" becomes "/v1".
  if (basePath_.empty() || basePath_.front() != '/') basePath_.insert(0, "/");
}

const http::Client& Runtime::client() {
  // Concurrent first calls build one client between them, and the others wait until it exists. The
  // returned reference is good only as long as this runtime.
  std::call_once(clientOnce_, [this] { client_.emplace(); });
  return *client_;
}

Result<std::any> Runtime::Submit(const ClientOperation& op) {
  ClientRequest req;
  req.path = op.PathPattern;
  if (op.Params) {
    if (Error err = op.Params(req, DefaultFormats()); !err.ok()) return err;
  }
  if (op.AuthInfo) {
    if (Error err = op.AuthInfo(req); !err.ok()) return err;
  }

  http::Request hr;
  hr.method = op.Method;
  hr.url.scheme = ChooseScheme(schemes_);
  if (hr.url.scheme.empty()) hr.url.scheme = ChooseScheme(op.Schemes);
  if (hr.url.scheme.empty()) hr.url.scheme = "http";
  hr.url.host = host_;
  auto path = FormPath(basePath_, req);
  if (!path.ok()) return path.error();
  if (Error err = hr.url.SetEscapedPath(*path); !err.ok()) return err;
  hr.url.raw_query = req.query.Encode();
  hr.headers = std::move(req.headers);

  std::string accept;
  for (const auto& mt : op.ProducesMediaTypes) {
    if (mt.empty()) continue;
    if (!accept.empty()) accept += ", ";
    accept += mt;
  }
  if (!accept.empty()) hr.headers.Set("Accept", accept);

  std::string consumes = kJSON;
  for (const auto& mt : op.ConsumesMediaTypes) {
    if (!mt.empty()) {
      consumes = mt;
      break;
    }
  }
  bool writes =
      op.Method == "POST" || op.Method == "PUT" || op.Method == "PATCH" || op.Method == "DELETE";
  if (req.has_body() || writes) hr.headers.Set("Content-Type", consumes);
  if (req.body_stream) {
    hr.body_stream = std::move(req.body_stream);
  } else if (req.body) {
    hr.body = std::move(req.body);
  } else if (req.body_json) {
    if (!IsJSON(consumes)) return errors::New("no producer for \"" + consumes + "\"");
    auto text = req.body_json(platform::json::WriteOptions{.escape_html = false});
    if (!text.ok()) return errors::Wrap(text.error(), "encode request body");
    hr.body = std::move(*text);
  }

  // A call without a context of its own is bounded by the request's limit.
  Context ctx;
  std::optional<platform::context::ScopedCancel> cancel;
  if (op.Ctx) {
    auto [c, f] = platform::context::WithCancel(*op.Ctx);
    ctx = c;
    cancel.emplace(f);
  } else if (req.timeout.count() > 0) {
    auto [c, f] = platform::context::WithTimeout(Context(), req.timeout);
    ctx = c;
    cancel.emplace(f);
  }

  std::string where = op.Method + " " + hr.url.Redacted();
  const http::Client& hc = op.HTTPClient ? *op.HTTPClient : client();
  auto resp = hc.Do(ctx, std::move(hr));
  if (!resp.ok()) return errors::Wrap(resp.error(), where);
  auto body = resp->body.ReadAll(ctx);
  if (!body.ok()) return errors::Wrap(body.error(), "read response of " + op.ID);

  ClientResponse cr;
  cr.code = resp->status_code;
  cr.message = resp->Status();
  cr.headers = resp->headers;
  cr.body = std::move(body).value();
  std::string content_type = cr.headers.Get("Content-Type");
  cr.consumer = ConsumerFor(content_type);
  if (!cr.consumer) return errors::New("no consumer: \"" + content_type + "\"");
  if (!op.Reader) return std::any();
  return op.Reader(cr, DefaultFormats());
}

}  // namespace jovix::operations
