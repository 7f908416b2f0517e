// Decodes arbitrary bytes as the typed API's most nested records and its paged
// bodies; whatever decodes must write back to JSON that decodes and writes the
// same. A paged body writes "data" twice, so it settles after one more trip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/jovixsdk/models/models.h"
#include "platform/json/format.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace json = jovix::platform::json;
namespace models = jovix::models;

using jovix::fuzz::Fail;

template <class T>
std::string Trip(std::string_view input) {
  T v{};
  if (!json::Unmarshal(input, v).ok()) Fail("written record does not decode", input);
  auto out = json::Marshal(v);
  if (!out.ok()) Fail("decoded record does not write", out.error().text());
  return *out;
}

template <class T>
void Check(std::string_view input, int settle) {
  T v{};
  if (!json::Unmarshal(input, v).ok()) return;
  auto out = json::Marshal(v);
  if (!out.ok()) Fail("decoded record does not write", out.error().text());
  (void)json::FormatDetailed(v);
  std::string text = *out;
  for (int i = 0; i < settle; ++i) text = Trip<T>(text);
  if (Trip<T>(text) != text) Fail("written record changes on another trip", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  Check<models::Workspace>(input, 0);
  Check<models::Image>(input, 0);
  Check<models::Organization>(input, 0);
  Check<models::WorkspaceProviders>(input, 0);
  Check<models::WorkspaceProviderCreateRequest>(input, 0);
  Check<models::SatellitePreflightResponse>(input, 0);
  Check<models::ListApplicationsResponse>(input, 0);
  Check<models::LetsEncryptSupportedDNSProviders>(input, 0);
  Check<models::AmplitudeEventRequest>(input, 0);
  Check<models::GetWorkspacesOKBody>(input, 1);
  Check<models::ListUsersOKBody>(input, 1);
  return 0;
}
