#include "service/cli/cmd/api_error.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/http_error.h"
#include "platform/json/record.h"
#include "service/cli/clog/clog.h"

namespace jovix::cmd {

namespace json = platform::json;

namespace {

struct verboseDetails {
  std::string verbose;
  static constexpr auto Describe() {
    return json::Fields(json::Field("Verbose", "verbose", &verboseDetails::verbose));
  }
};

struct preconditionDetails {
  std::string error;
  std::string message;
  std::string solution;
  static constexpr auto Describe() {
    return json::Fields(json::Field("Error", "error", &preconditionDetails::error),
                        json::Field("Message", "message", &preconditionDetails::message),
                        json::Field("Solution", "solution", &preconditionDetails::solution));
  }
};

struct templateDetails {
  std::string error_type;
  std::vector<std::string> messages;
  static constexpr auto Describe() {
    return json::Fields(json::Field("ErrorType", "error_type", &templateDetails::error_type),
                        json::Field("Messages", "messages", &templateDetails::messages));
  }
};

}  // namespace

Error handleAPIError(const Error& err) {
  const auto* httpErr = platform::errors::As<legacy::HTTPError>(err);
  if (!httpErr) return err;
  auto payload = httpErr->Payload();
  if (!payload.ok()) return err;
  const legacy::APIErrorMsg& e = payload->err;

  if (e.code == "verbose") {
    verboseDetails d;
    if (!json::Unmarshal(e.details.text, d).ok()) return err;
    return clog::Error(err.text(), d.verbose);
  }
  if (e.code == "precondition") {
    preconditionDetails d;
    if (!json::Unmarshal(e.details.text, d).ok()) return err;
    return clog::Error(fmt::format("Precondition Error : Status Code={}", httpErr->StatusCode()),
                       d.message, "", clog::Tipf("{}", d.solution));
  }
  if (e.code == "wac_template") {
    templateDetails d;
    if (!json::Unmarshal(e.details.text, d).ok()) return err;
    return clog::Error(d.error_type, d.messages);
  }
  return err;
}

}  // namespace jovix::cmd
