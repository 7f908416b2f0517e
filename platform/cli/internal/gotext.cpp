/*
 * Turns a single byte into a quoted, escaped character literal, and lower-cases the first letter
 * of a text.
 */
#include "platform/cli/internal/gotext.h"

#include <cstdio>

namespace jovix::platform::cli::internal {

std::string QuoteChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  switch (c) {
    case '\a': return "'\\a'";
    case '\b': return "'\\b'";
    case '\f': return "'\\f'";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\t': return "'\\t'";
    case '\v': return "'\\v'";
    case '\\': return "'\\\\'";
    case '\'': return "'\\''";
    default: break;
  }
  // Printable ASCII is shown as it is; any other byte, such as 0xE9, falls through to hex and
  // gives '\xe9'.
  if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
  char buf[16];
  std::snprintf(buf, sizeof buf, "'\\x%02x'", u);
  return buf;
}

std::string LowerFirst(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

}  // namespace jovix::platform::cli::internal
