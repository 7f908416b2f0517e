#include "platform/text/control.h"

#include "platform/text/utf8.h"

namespace jovix::platform::text {
namespace {

// The caret form of a 7-bit value: ^@ .. ^_ for C0, ^? for DEL, else the
// character itself.
void AppendCaret(std::string& out, unsigned char c) {
  if (c < 0x20) {
    out += '^';
    out += static_cast<char>(c + 0x40);
  } else if (c == 0x7f) {
    out += "^?";
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

void AppendEscapedControls(std::string& out, std::string_view s, Layout layout) {
  const bool keep_layout = layout == Layout::kKeepTabAndLineFeed;
  size_t plain = 0;  // start of the run copied unchanged
  size_t i = 0;
  auto flush = [&] { out.append(s.substr(plain, i - plain)); };
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7f) {
      ++i;
      continue;
    }
    if (c == '\t' || c == '\n') {
      if (!keep_layout) {
        flush();
        AppendCaret(out, c);
        plain = i + 1;
      }
      ++i;
      continue;
    }
    if (c < 0x80) {
      flush();
      AppendCaret(out, c);
      plain = ++i;
      continue;
    }
    DecodedRune d = DecodeRune(s.substr(i));
    bool invalid = d.size == 1 && d.rune == kRuneError;
    if (!invalid && d.rune > 0x9f) {
      i += d.size;
      continue;
    }
    // A C1 control or a byte that is not UTF-8.
    flush();
    out += "M-";
    AppendCaret(out, static_cast<unsigned char>((invalid ? c : d.rune) - 0x80));
    i += d.size;
    plain = i;
  }
  flush();
}

std::string EscapeControls(std::string_view s, Layout layout) {
  std::string out;
  out.reserve(s.size());
  AppendEscapedControls(out, s, layout);
  return out;
}

}  // namespace jovix::platform::text
