/*
 * Builds the texts that responses and errors carry, such as the operation name in
 * Response::Error().
 */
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

}  // namespace internal

}  // namespace jovix::operations
