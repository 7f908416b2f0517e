// API tokens of a user; creation and regeneration answer the key text once.
#include "pkg/jovixsdk/legacy/ops_helpers.h"
#include "pkg/jovixsdk/legacy/records_tokens.h"

namespace jovix::legacy {

// Turns each token operation into one HTTP request under /api/v0/api-keys, with opPath placing the
// user and, where needed, the token in the path. Lookups decode records straight into the result,
// creation and regeneration decode a createAPITokenResp and pass on just its key, and deletion
// yields only an Error.
Result<std::vector<APIToken>> DefaultClient::APITokens(const Context& ctx, sv user) const {
  return getAs<std::vector<APIToken>>(*this, ctx, opPath("/api/v0/api-keys/{}", {user}));
}

Result<APIToken> DefaultClient::APITokenByID(const Context& ctx, sv user, sv token) const {
  return getAs<APIToken>(*this, ctx, opPath("/api/v0/api-keys/{}/{}", {user, token}));
}

Result<std::string> DefaultClient::CreateAPIToken(const Context& ctx, sv user,
                                                  const CreateAPITokenReq& req) const {
  auto resp =
      callFor<createAPITokenResp>(*this, ctx, "POST", opPath("/api/v0/api-keys/{}", {user}), req);
  // The error has to leave here first, because resp-> may be used only when an answer was decoded.
  if (!resp.ok()) return resp.error();
  return resp->key;
}

Result<std::string> DefaultClient::RegenerateAPIToken(const Context& ctx, sv user, sv token) const {
  // No body is passed: the user and token in the path carry the whole request.
  auto resp = callFor<createAPITokenResp>(*this, ctx, "POST",
                                          opPath("/api/v0/api-keys/{}/{}/regen", {user, token}));
  if (!resp.ok()) return resp.error();
  return resp->key;
}

Error DefaultClient::DeleteAPIToken(const Context& ctx, sv user, sv token) const {
  return call(*this, ctx, "DELETE", opPath("/api/v0/api-keys/{}/{}", {user, token}));
}

}  // namespace jovix::legacy
