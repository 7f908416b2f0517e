// FakeDeploy: one fake deployment process (tests/fakedeploy) for a C++ test,
// started from a state on an ephemeral loopback port and always killed when
// the object goes. It reads back the recorded requests and changes the
// state and overrides through the control endpoints.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/json/value.h"
#include "platform/url/url.h"

namespace jovix::tests_support {

class FakeDeploy {
 public:
  // state is a JSON object text; an empty view takes the sample state.
  // source_dir is the checkout holding tests/fakedeploy.
  static Result<std::unique_ptr<FakeDeploy>> StartIn(std::string_view source_dir,
                                                     std::string_view state = {});
#ifdef JOVIX_SOURCE_DIR
  static Result<std::unique_ptr<FakeDeploy>> Start(std::string_view state = {}) {
    return StartIn(JOVIX_SOURCE_DIR, state);
  }
#endif
  ~FakeDeploy();
  FakeDeploy(const FakeDeploy&) = delete;
  FakeDeploy& operator=(const FakeDeploy&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" (plus path when given).
  std::string url(std::string_view path = {}) const;
  platform::url::URL URL(std::string_view path = {}) const;
  // The session token of the state's first session.
  const std::string& token() const { return token_; }

  // The requests recorded since seq (each an object, see the README).
  Result<std::vector<platform::json::Value>> Requests(int since = 0) const;
  // The recorded requests whose decoded path is path.
  Result<std::vector<platform::json::Value>> RequestsTo(std::string_view path) const;
  Error ClearRequests() const;
  // Back to the starting state and overrides, with an empty log.
  Error Reset() const;
  Error SetState(std::string_view state) const;
  Result<platform::json::Value> State() const;
  // One override object or a list of them.
  Error AddOverride(std::string_view override_json) const;
  // What the process wrote (for failure messages).
  std::string Log() const;

 private:
  FakeDeploy() = default;
  Result<std::string> Call(std::string_view method, std::string_view path,
                           std::string_view body = {}) const;

  pid_t pid_ = -1;
  int port_ = 0;
  std::string dir_;
  std::string token_;
};

// A text field of a recorded request object ("" when absent or null).
std::string Text(const platform::json::Value& v, std::string_view key);
// The value of header name (case-insensitive) in a recorded request, and
// whether it was sent.
bool HasHeader(const platform::json::Value& req, std::string_view name,
               std::string* value = nullptr);

}  // namespace jovix::tests_support
