#include "pkg/jovixsdk/models/paged.h"

namespace jovix::models {

Error GetImageWorkspacesOKBody::UnmarshalJSON(std::string_view text) {
  return json::Unmarshal(text, *this);
}
Result<std::string> GetImageWorkspacesOKBody::MarshalJSON() const { return json::Marshal(*this); }

Error GetWorkspacesOKBody::UnmarshalJSON(std::string_view text) {
  return json::Unmarshal(text, *this);
}
Result<std::string> GetWorkspacesOKBody::MarshalJSON() const { return json::Marshal(*this); }

Error ListUsersOKBody::UnmarshalJSON(std::string_view text) { return json::Unmarshal(text, *this); }
Result<std::string> ListUsersOKBody::MarshalJSON() const { return json::Marshal(*this); }

}  // namespace jovix::models
