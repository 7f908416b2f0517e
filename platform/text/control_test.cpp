#include <gtest/gtest.h>

#include <string>

#include "platform/text/control.h"
#include "platform/text/utf8.h"

namespace jovix::platform::text {
namespace {

TEST(TextControlTest, CaretForms) {
  struct Case {
    std::string in;
    const char* single;  // Layout::kSingleLine
    const char* multi;   // Layout::kKeepTabAndLineFeed
  };
  const Case cases[] = {
      {"", "", ""},
      {"plain-name 1", "plain-name 1", "plain-name 1"},
      {"h\xc3\xa9llo \xe2\x9c\x85 \xf0\x9f\x98\x80", "h\xc3\xa9llo \xe2\x9c\x85 \xf0\x9f\x98\x80",
       "h\xc3\xa9llo \xe2\x9c\x85 \xf0\x9f\x98\x80"},
      {"\x1b[2J", "^[[2J", "^[[2J"},                               // clear screen
      {"\x1b]52;c;aGk=\x07", "^[]52;c;aGk=^G", "^[]52;c;aGk=^G"},  // clipboard write
      {"\x1b]0;owned\x1b\\", "^[]0;owned^[\\", "^[]0;owned^[\\"},  // title change
      {"ok\rfake", "ok^Mfake", "ok^Mfake"},
      {std::string("a\0b", 3), "a^@b", "a^@b"},
      {"\x01\x1f\x7f", "^A^_^?", "^A^_^?"},
      {"a\tb\nc", "a^Ib^Jc", "a\tb\nc"},
      {"\v\f", "^K^L", "^K^L"},
      {"\xc2\x9b"
       "2J",
       "M-^[2J", "M-^[2J"},  // U+009B, the 8-bit CSI
      {"\xc2\x80\xc2\x85\xc2\x9f", "M-^@M-^EM-^_", "M-^@M-^EM-^_"},
      {"\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf"},  // past C1: kept
      {"\x9b"
       "2J",
       "M-^[2J", "M-^[2J"},             // a stray byte of C1 value
      {"caf\xe9", "cafM-i", "cafM-i"},  // Latin-1, not UTF-8
      {"\xff\xfe", "M-^?M-~", "M-^?M-~"},
      {"\xe2\x82", "M-bM-^B", "M-bM-^B"},  // cut sequence
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControls(c.in), c.single) << c.single;
    EXPECT_EQ(EscapeControls(c.in, Layout::kKeepTabAndLineFeed), c.multi) << c.multi;
  }
}

bool HasControl(std::string_view s, Layout layout) {
  while (!s.empty()) {
    auto d = DecodeRune(s);
    char32_t r = d.rune;
    bool layout_char = r == '\t' || r == '\n';
    if ((r < 0x20 && !(layout_char && layout == Layout::kKeepTabAndLineFeed)) ||
        (r >= 0x7f && r <= 0x9f)) {
      return true;
    }
    s.remove_prefix(d.size);
  }
  return false;
}

// Every pair of bytes, escaped whole and escaped one byte at a time then
// joined (as cells and message arguments are), gives valid UTF-8 without a
// live control: a lead byte and a continuation byte from two pieces must not
// meet as U+0080..U+009F.
TEST(TextControlTest, NoOutputCarriesAControl) {
  for (Layout layout : {Layout::kSingleLine, Layout::kKeepTabAndLineFeed}) {
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        std::string in{static_cast<char>(a), static_cast<char>(b)};
        std::string whole = EscapeControls(in, layout);
        std::string joined =
            EscapeControls(in.substr(0, 1), layout) + EscapeControls(in.substr(1), layout);
        ASSERT_TRUE(ValidUTF8(whole) && !HasControl(whole, layout)) << a << " " << b;
        ASSERT_TRUE(ValidUTF8(joined) && !HasControl(joined, layout)) << a << " " << b;
      }
    }
  }
}

TEST(TextControlTest, AppendsAfterExistingText) {
  std::string out = "cell: ";
  AppendEscapedControls(out, "\x1b[31mred");
  EXPECT_EQ(out, "cell: ^[[31mred");
}

}  // namespace
}  // namespace jovix::platform::text
