/*
 * Turns a method, path, body and options into one HTTP exchange and sorts the answer into a result
 * or an error. request builds and sends; requestBody, requestExact200 and APIVersion call it and
 * differ in the statuses they accept and in how they report a transport failure. NewClient makes
 * the client, from a given token or through a password login over the same HTTP client that it
 * then hands on. The request methods are const and change no member.
 */
#include "pkg/jovixsdk/legacy/client.h"

#include <cstdlib>

#include "pkg/jovixsdk/legacy/http_error.h"
#include "pkg/jovixsdk/legacy/login.h"
#include "platform/http/headers.h"
#include "platform/text/quote.h"

namespace jovix::legacy {

namespace errors = platform::errors;
namespace http = platform::http;

namespace {

// HTTP methods and header names share one token grammar: "GET" passes, "BAD METHOD" fails on its
// space.
bool validMethod(std::string_view m) { return !m.empty() && http::ValidHeaderName(m); }

}  // namespace

platform::url::URL DefaultClient::restURL(std::string_view path, const requestOptions& o) const {
  platform::url::URL u = o.BaseURLOverride ? *o.BaseURLOverride : *baseURL_;
  if (o.Query) {
    u.raw_query = o.Query->Encode();
    u.force_query = false;
  }
  // With base path "/x/" and path "/api" this gives "/x/api". The base's own query, as in
  // "/x?keep=1", stays unless o.Query replaced it above.
  u.AppendPath(path);
  return u;
}

platform::url::URL DefaultClient::websocketURL(std::string_view path,
                                               const requestOptions& o) const {
  platform::url::URL u = o.BaseURLOverride ? *o.BaseURLOverride : *baseURL_;
  u.path = std::string(path);
  // A raw_path left from the base would still describe the old path. The base's query is kept.
  u.raw_path.clear();
  return u;
}

Result<http::Response> DefaultClient::request(const Context& ctx, std::string_view method,
                                              std::string_view path, const JSONBody& in,
                                              const requestOptionList& opts) const {
  requestOptions o = applyOptions(opts);
  http::Request req;
  req.url = restURL(path, o);

  std::optional<std::string> json;
  if (in) {
    auto encoded = in();
    if (!encoded.ok()) return errors::Wrap(encoded.error(), "marshal request");
    json = std::move(encoded).value();
  }
  // The stream wins over in, but in has been encoded by now, so a marshal failure still ends the
  // call.
  if (o.Reader) {
    req.body_stream = o.Reader;
  } else if (json) {
    req.body = std::move(json);
  }

  if (!validMethod(method)) {
    return errors::Wrap(errors::New("invalid method " + platform::text::Quote(method)),
                        "create request");
  }
  req.method = std::string(method);
  // The caller's headers go in first, so the Set calls below replace a Session-Token among them.
  if (o.Headers) req.headers = std::move(*o.Headers);
  req.headers.Set("Session-Token", token_);
  // Read for every request, so a change between two requests is seen.
  if (const char* auth = std::getenv("ENDPOINT_AUTH_HEADER"))
    req.headers.Set("Authorization", auth);
  return httpClient_.Do(ctx, std::move(req));
}

Error DefaultClient::requestBody(const Context& ctx, std::string_view method, std::string_view path,
                                 const JSONBody& in, const JSONDest& out,
                                 const requestOptionList& opts) const {
  auto resp = request(ctx, method, path, in, opts);
  // Quoted, not wrapped: the transport's failure is text from here on.
  if (!resp.ok())
    return errors::New("Execute request: " + platform::text::Quote(resp.error().text()));
  http::Response& r = *resp;
  // 3xx counts as a failure too. A 204 passes here, but fails in the decode below when out is
  // given, since there is no JSON value to read.
  if (r.status_code > 299) {
    Error herr = NewHTTPError(r, ctx);
    return errors::Wrap(herr, "unexpected status code " + std::to_string(r.status_code));
  }
  if (!out) return {};
  platform::json::Decoder dec([&](char* buf, size_t cap) -> Result<size_t> {
    return r.body.Read(ctx, std::span<char>(buf, cap));
  });
  if (Error err = out(dec); !err.ok()) return errors::Wrap(err, "decode response body");
  return {};
}

Error DefaultClient::requestExact200(const Context& ctx, std::string_view method,
                                     std::string_view path, const JSONBody& in,
                                     const requestOptionList& opts) const {
  auto resp = request(ctx, method, path, in, opts);
  if (!resp.ok()) return resp.error();
  if (resp->status_code != 200) return NewHTTPError(*resp, ctx);
  return {};
}

Result<std::string> DefaultClient::APIVersion(const Context& ctx) const {
  auto resp = request(ctx, "GET", "/api");
  if (!resp.ok()) return resp.error();
  // The status is not looked at: a 500 that carries the header still yields its version.
  std::string v = resp->headers.Get("jovix-version");
  // A short body read to its end lets the connection serve the next request.
  (void)resp->body.ReadAll(ctx, 4096);
  resp->body.Close();
  if (v.empty()) return std::string("unknown");
  return v;
}

Result<std::string> pathSegment(std::string_view id) {
  // AppendPath escapes "?" and "#" but keeps "/" as a separator, so a slash has to be refused
  // here.
  if (id.empty() || id == "." || id == ".." || id.find('/') != std::string_view::npos) {
    return errors::New("invalid path segment " + platform::text::Quote(id));
  }
  return std::string(id);
}

Result<std::shared_ptr<DefaultClient>> NewClient(ClientOptions opts) {
  http::Client hc = opts.HTTPClient ? *opts.HTTPClient : http::Client();
  if (!opts.BaseURL) return errors::New("the BaseURL parameter is required");
  if (!opts.Token.empty()) {
    return std::make_shared<DefaultClient>(std::move(*opts.BaseURL), std::move(hc),
                                           std::move(opts.Token));
  }
  if (opts.Email.empty() || opts.Password.empty()) {
    return errors::New("either an API Token or email/password pair are required");
  }
  auto [ctx, cancel] =
      platform::context::WithTimeout(platform::context::Background(), std::chrono::seconds(5));
  // Cancels the timeout context on every way out, so it need not linger until its 5 seconds are
  // over.
  platform::context::ScopedCancel release(cancel);
  auto resp = LoginWithPassword(ctx, hc, *opts.BaseURL, LoginRequest{opts.Email, opts.Password});
  if (!resp.ok()) return errors::Wrap(resp.error(), "failed to login with email/password");
  // An empty or absent token decodes without an error, so it needs a check of its own.
  if (resp->session_token.empty()) {
    return errors::New("server returned an empty session token");
  }
  return std::make_shared<DefaultClient>(std::move(*opts.BaseURL), std::move(hc),
                                         std::move(resp->session_token));
}

}  // namespace jovix::legacy
