#include "pkg/jovixsdk/legacy/login.h"

#include "platform/json/decoder.h"

namespace jovix::legacy {

namespace errors = platform::errors;
namespace http = platform::http;

Result<LoginResponse> LoginWithPassword(const Context& ctx,
                                        const std::optional<http::Client>& httpClient,
                                        const platform::url::URL& baseURL,
                                        const LoginRequest& req) {
  http::Client hc = httpClient ? *httpClient : http::Client();
  platform::url::URL u = baseURL;
  u.AppendPath("/auth/basic/login");

  auto body = platform::json::Marshal(req);
  if (!body.ok()) return errors::Wrap(body.error(), "failed to marshal JSON");
  if (u.host.empty()) {
    return errors::Wrap(errors::New("the URL " + u.Redacted() + " has no host"),
                        "failed to create request");
  }

  http::Request r;
  r.method = "POST";
  r.url = std::move(u);
  r.body = std::move(body).value() + "\n";
  auto resp = hc.Do(ctx, std::move(r));
  if (!resp.ok()) return errors::Wrap(resp.error(), "error processing login request");

  LoginResponse out;
  platform::json::Decoder dec([&](char* buf, size_t cap) -> Result<size_t> {
    return resp->body.Read(ctx, std::span<char>(buf, cap));
  });
  if (Error err = dec.Decode(out); !err.ok()) return errors::Wrap(err, "failed to decode response");
  return out;
}

}  // namespace jovix::legacy
