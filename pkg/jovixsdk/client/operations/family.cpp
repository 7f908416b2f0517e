#include "pkg/jovixsdk/client/operations/family.h"

#include <cctype>

namespace jovix::operations {

std::string ResponseName(std::string_view id) {
  std::string out;
  bool upper = false;
  for (char c : id) {
    if (c == '-' || c == '_') {
      // A leading separator capitalises nothing and a repeated one counts once: "-ab" gives "ab",
      // "a--b" gives "aB".
      upper = !out.empty();
      continue;
    }
    // std::toupper is undefined for negative values, hence the unsigned cast.
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

namespace internal {

std::string TypeNameOf(const std::any& v) {
  if (!v.has_value()) return "<nil>";
  return platform::json::ShortTypeName(v.type().name());
}

Error UnexpectedSuccess(std::string_view id, const std::any& got) {
  return platform::errors::New(
      "unexpected success response for " + std::string(id) +
      ": API contract not enforced by server. Client expected to get an error, but got: " +
      TypeNameOf(got));
}

Result<std::any> Submit(const CallSite& site, const OperationInfo& op, CallContext ctx,
                        ParamsWriter params, ResponseReader reader,
                        const std::vector<ClientOption>& opts) {
  ClientOperation d;
  d.ID = std::string(op.ID);
  d.Method = std::string(op.Method);
  d.PathPattern = std::string(op.Path);
  d.ProducesMediaTypes = {kJSON};
  d.ConsumesMediaTypes = {std::string(op.Consumes)};
  d.Schemes = {"http"};
  d.Params = std::move(params);
  d.Reader = std::move(reader);
  d.AuthInfo = APIKeyAuth("Session-Token", site.token);
  d.Ctx = std::move(ctx);
  for (const auto& o : opts) {
    if (o) o(d);
  }
  if (!site.transport) return platform::errors::New(d.ID + ": no transport");
  return site.transport->Submit(d);
}

}  // namespace internal

}  // namespace jovix::operations
