// Arbitrary text as a user's ssh configuration, through the search for the
// generated block. Removal only ever takes text out, and what config-ssh
// writes (the text without its old block, then a new block) gives back
// exactly the user's text when the block is removed again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "service/cli/cmd/configssh.h"
#include "tests/fuzz/fuzz_check.h"

using jovix::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto [rest, found] = jovix::cmd::removeOldConfig(text);
  if (!found && rest != text) Fail("text changed without a block", text);
  if (found && rest.size() >= text.size()) Fail("a block was found but nothing removed", text);

  // An end marker left in the user's text (a stray one, or a block cut off
  // before its line end) makes the file's block malformed on purpose: it is
  // left alone and a new block is appended, so the round trip below does not
  // hold for such texts.
  if (rest.find(jovix::cmd::kEndMarker) != std::string::npos) return 0;

  std::string block = "\n" + std::string(jovix::cmd::kStartMarker) +
                      "\n# generated\n\nHost jovix.a\n\tHostName jovix.a\n\n\n" +
                      std::string(jovix::cmd::kEndMarker) + "\n";
  std::string written = rest + block;
  auto [again, foundAgain] = jovix::cmd::removeOldConfig(written);
  if (!foundAgain) Fail("the written block is not found", written);
  if (again != rest) Fail("removing the written block changes the user's text", written);
  return 0;
}
