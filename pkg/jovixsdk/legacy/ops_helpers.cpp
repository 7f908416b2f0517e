#include "pkg/jovixsdk/legacy/ops_helpers.h"

namespace jovix::legacy {

Result<std::string> opPath(std::string_view pattern, std::initializer_list<std::string_view> ids) {
  std::string out;
  auto next = ids.begin();
  size_t pos = 0;
  while (true) {
    size_t hole = pattern.find("{}", pos);
    out +=
        pattern.substr(pos, hole == std::string_view::npos ? std::string_view::npos : hole - pos);
    if (hole == std::string_view::npos) break;
    if (next == ids.end())
      return platform::errors::New("path " + std::string(pattern) + ": too few identifiers");
    auto seg = pathSegment(*next++);
    if (!seg.ok()) return seg.error();
    out += *seg;
    pos = hole + 2;
  }
  return out;
}

}  // namespace jovix::legacy
