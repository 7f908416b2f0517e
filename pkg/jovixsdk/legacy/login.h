// The e-mail/password login: POST /auth/basic/login below the base path,
// answered with a session token.
#pragma once

#include <optional>
#include <string>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/http/client.h"
#include "platform/json/record.h"
#include "platform/url/url.h"

namespace jovix::legacy {

struct LoginRequest {
  std::string email;
  std::string password;

  static constexpr auto Describe() {
    namespace json = platform::json;
    return json::Fields(json::Field("Email", "email", &LoginRequest::email),
                        json::Field("Password", "password", &LoginRequest::password).Secret());
  }
};

struct LoginResponse {
  std::string session_token;  // empty when the answer had none (or null)

  static constexpr auto Describe() {
    namespace json = platform::json;
    return json::Fields(
        json::Field("SessionToken", "session_token", &LoginResponse::session_token));
  }
};

// Sends no header of its own; the answer's status is not examined.
Result<LoginResponse> LoginWithPassword(const Context& ctx,
                                        const std::optional<platform::http::Client>& httpClient,
                                        const platform::url::URL& baseURL, const LoginRequest& req);

}  // namespace jovix::legacy
