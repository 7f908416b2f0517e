// Arbitrary text as the release's checksum list; its first line is the
// asset name looked up. The list's verdict on the asset's bytes does not
// change when lines for other names are added; with the right digest in
// front (any case, either mode marker) it passes, and with a wrong one in
// front it fails, whatever follows.
#include <openssl/evp.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/cli/cmd/update.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using jovix::fuzz::Fail;

std::string Sha256Hex(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nl = in.find('\n');
  if (nl == std::string_view::npos) return 0;
  std::string name(in.substr(0, nl));
  std::string_view list = in.substr(nl + 1);
  // A name the list can hold: not empty, no blanks around it, no mode marker.
  if (name.empty() || Blank(name.front()) || Blank(name.back()) || name.front() == '*') return 0;
  if (name.find_first_of("\n\r") != std::string::npos) return 0;
  const std::string body = "the archive";
  const std::string digest = Sha256Hex(body);

  bool verdict = jovix::cmd::verifyChecksum(list, name, body).ok();
  std::string others = "0000  other-" + name + "\nzz *x" + name + "\n";
  if (jovix::cmd::verifyChecksum(others + std::string(list), name, body).ok() != verdict) {
    Fail("lines for other names change the verdict", in);
  }
  std::string upper = digest;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& line :
       {digest + "  " + name, upper + " *" + name, "\t" + digest + "\t" + name + " \r"}) {
    if (jovix::Error err = jovix::cmd::verifyChecksum(line + "\n" + std::string(list), name, body);
        !err.ok()) {
      Fail("the right digest in front fails", line);
    }
  }
  std::string wrong = std::string(64, 'a') + "  " + name + "\n" + std::string(list);
  if (jovix::cmd::verifyChecksum(wrong, name, body).ok())
    Fail("a wrong digest in front passes", in);
  return 0;
}
