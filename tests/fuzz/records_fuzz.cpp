// Decodes arbitrary bytes as the API answers with the most nested records;
// whatever decodes must write back to JSON that decodes and writes the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_providers.h"
#include "pkg/jovixsdk/legacy/records_templates.h"
#include "pkg/jovixsdk/legacy/records_users.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace json = jovix::platform::json;
namespace legacy = jovix::legacy;

using jovix::fuzz::Fail;

template <class T>
void Check(std::string_view input) {
  T v{};
  if (json::Unmarshal(input, v)) return;
  auto out = json::Marshal(v);
  if (!out.ok()) Fail("decoded record does not write", out.error().text());
  T again{};
  if (json::Unmarshal(*out, again)) Fail("written record does not decode", *out);
  auto out2 = json::Marshal(again);
  if (!out2.ok() || *out2 != *out) Fail("written record changes on a second trip", *out);
  // The text forms walk the same values.
  if constexpr (std::is_same_v<T, legacy::SetPolicyTemplateResponse>) {
    (void)v.merge_conflicts.Summary();
    for (const auto& c : v.merge_conflicts) {
      if (c) (void)c->String();
    }
  }
  if constexpr (std::is_same_v<T, legacy::WorkspaceProviders>) (void)v.ToGeneric();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  Check<legacy::Workspace>(input);
  Check<legacy::ImageTag>(input);
  Check<legacy::Image>(input);
  Check<legacy::Organization>(input);
  Check<legacy::WorkspaceProviders>(input);
  Check<legacy::SetPolicyTemplateResponse>(input);
  Check<legacy::UpdateUserReq>(input);
  return 0;
}
