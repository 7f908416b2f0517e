// Texts a hostile deployment can send to drive a terminal (clear the screen,
// write the clipboard, set the title, overwrite a line, NUL, an 8-bit CSI,
// DEL), each with the escaped form a human output shows instead.
#pragma once

#include <string>
#include <vector>

namespace jovix::tests_support {

struct HostileText {
  std::string raw;
  std::string shown;
};

inline std::vector<HostileText> HostileTexts() {
  return {
      {"\x1b[2J", "^[[2J"},
      {"\x1b]52;c;ZWNobyBvd25lZA==\x07", "^[]52;c;ZWNobyBvd25lZA==^G"},
      {"\x1b]0;title\x1b\\", "^[]0;title^[\\"},
      {"ok\rFAKE", "ok^MFAKE"},
      {std::string("nul\0x", 5), "nul^@x"},
      {"\xc2\x9b"
       "31m",
       "M-^[31m"},
      {"del\x7f", "del^?"},
  };
}

}  // namespace jovix::tests_support
