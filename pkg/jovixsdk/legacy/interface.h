// Client: the legacy API client's interface, the one that commands receive
// from the facade. DefaultClient is its only implementation.
#pragma once

#include <string>
#include <string_view>

#include "pkg/jovixsdk/legacy/users.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/url/url.h"

namespace jovix::legacy {

class Client {
 public:
  virtual ~Client() = default;

  // The deployment's version header, "unknown" when it sends none.
  virtual Result<std::string> APIVersion(const Context& ctx) const = 0;
  // A copy the caller may change freely.
  virtual platform::url::URL BaseURL() const = 0;
  virtual std::string Token() const = 0;
  // The user with that identifier; "me" is the caller.
  virtual Result<User> UserByID(const Context& ctx, std::string_view id) const = 0;
};

}  // namespace jovix::legacy
