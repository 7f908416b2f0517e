// Finding the generated block in a user's ssh configuration, kept apart from
// the command so that it can be exercised on its own.
#include "service/cli/cmd/configssh.h"

namespace jovix::cmd {

std::pair<std::string, bool> removeOldConfig(const std::string& text) {
  size_t end = text.find(kEndMarker);
  if (end == std::string::npos) return {text, false};
  // The start marker nearest above the end: a stray start marker left higher
  // up stays with the user's text instead of taking that text with the block.
  size_t start = text.rfind(kStartMarker, end);
  if (start == std::string::npos) return {text, false};
  size_t endLen = kEndMarker.size();
  // A block that ends before it starts, or whose end marker closes the text
  // without its line end, is not ours to cut.
  if (end + endLen >= text.size()) return {text, false};
  size_t from = start == 0 ? 0 : start - 1;
  size_t to = end + endLen + 1;
  return {text.substr(0, from) + text.substr(to), true};
}

}  // namespace jovix::cmd
