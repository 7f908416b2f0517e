// Decodes arbitrary bytes as the API answers with the most nested records;
// whatever decodes must write back to JSON that decodes and writes the same.
// Read as a stream in small pieces, the bytes must decode to the same record
// or fail the same way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_providers.h"
#include "pkg/jovixsdk/legacy/records_templates.h"
#include "pkg/jovixsdk/legacy/records_users.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/json/decoder.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace json = jovix::platform::json;
namespace legacy = jovix::legacy;

using jovix::fuzz::Fail;

template <class T>
void Check(std::string_view input) {
  T v{};
  if (!json::Unmarshal(input, v).ok()) return;
  auto out = json::Marshal(v);
  if (!out.ok()) Fail("decoded record does not write", out.error().text());
  T again{};
  if (!json::Unmarshal(*out, again).ok()) Fail("written record does not decode", *out);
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

template <class T>
void CheckStream(std::string_view input) {
  T whole{};
  auto first = json::DecodeFirst(input, whole);
  size_t step = input.empty() ? 1 : 1 + static_cast<unsigned char>(input.back()) % 5;
  size_t pos = 0;
  json::Decoder d([&](char* buf, size_t cap) -> jovix::Result<size_t> {
    size_t n = std::min({step, cap, input.size() - pos});
    std::copy_n(input.data() + pos, n, buf);
    pos += n;
    return n;
  });
  T streamed{};
  jovix::Error err = d.Decode(streamed);
  if (first.ok() == !err.ok()) Fail("stream and text disagree", input);
  auto a = json::Marshal(whole), b = json::Marshal(streamed);
  if (a.ok() != b.ok() || (a.ok() && *a != *b)) Fail("stream decodes to another record", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  Check<legacy::Workspace>(input);
  CheckStream<legacy::Workspace>(input);
  CheckStream<legacy::WorkspaceProviders>(input);
  Check<legacy::ImageTag>(input);
  Check<legacy::Image>(input);
  Check<legacy::Organization>(input);
  Check<legacy::WorkspaceProviders>(input);
  Check<legacy::SetPolicyTemplateResponse>(input);
  Check<legacy::UpdateUserReq>(input);
  return 0;
}
