// The failure report every fuzz target uses for a broken invariant: what
// broke and the text it broke on, then an abort that libFuzzer records.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace jovix::fuzz {

[[noreturn]] inline void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

}  // namespace jovix::fuzz
