/*
 * Pins the text forms of quoting, UTF-8 handling, floats, durations and byte sizes, mostly as
 * tables of input and wanted text. The rows gather around the edges where a form changes: a
 * rounding step, a switch to an exponent, a new unit, the limits of an integer type. Each table
 * loop prints the wanted text or the input on a mismatch, which identifies the failing row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/text/bytes.h"
#include "platform/text/duration.h"
#include "platform/text/float.h"
#include "platform/text/quote.h"
#include "platform/text/utf8.h"

namespace jovix::platform::text {
namespace {

TEST(TextQuoteTest, Table) {
  struct Case {
    // A std::string, not a C string, so that a row can carry a zero byte by giving its length.
    std::string in;
    const char* want;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"abc", R"("abc")"},
      {"a\"b\\c'", R"("a\"b\\c'")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x1f\x7f", 3), R"("\x00\x1f\x7f")"},
      {"\xff", R"("\xff")"},
      {"a\xc3", R"("a\xc3")"},                // truncated sequence
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // surrogate half
      {"\xc0\xaf", R"("\xc0\xaf")"},          // overlong
      {"h\xc3\xa9llo \xe4\xb8\x96", "\"h\xc3\xa9llo \xe4\xb8\x96\""},
      {"\xc2\xa0", R"("\u00a0")"},  // no-break space
      {"\xc2\xad", R"("\u00ad")"},  // soft hyphen
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xef\xbb\xbf", R"("\ufeff")"},
      {"\xee\x80\x80", R"("\ue000")"},               // private use
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji kept
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},
      {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},  // a real U+FFFD is printable
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.want;
}

TEST(TextQuoteTest, List) {
  EXPECT_EQ(QuoteList({}), "[]");
  EXPECT_EQ(QuoteList({"a"}), R"(["a"])");
  // An empty element still shows as "", so a list holding one differs from a shorter list.
  EXPECT_EQ(QuoteList({"a", "b c", ""}), R"(["a" "b c" ""])");
}

TEST(TextUTF8Test, DecodeAndCount) {
  EXPECT_EQ(DecodeRune("\xe2\x82\xac").rune, U'\u20ac');
  EXPECT_EQ(DecodeRune("\xe2\x82\xac").size, 3u);
  // These bytes would decode to U+110000. The second byte is refused, so just the lead byte is
  // consumed and the rest is left for the next call.
  EXPECT_EQ(DecodeRune("\xf4\x90\x80\x80").size, 1u);  // above U+10FFFF
  EXPECT_EQ(DecodeRune("\xe0\x80\x80").size, 1u);      // overlong
  // Three runes from four bytes: h, the two-byte é and the stray 0xff, which counts as one.
  EXPECT_EQ(RuneCount("h\xc3\xa9\xff"), 3u);
  EXPECT_EQ(ToValidUTF8("a\xffz"), "a\xef\xbf\xbdz");
  EXPECT_TRUE(ValidUTF8("\xf0\x9f\x98\x80"));
  EXPECT_FALSE(ValidUTF8("\xf0\x9f\x98"));
  std::string enc;
  // The last value is a surrogate, which has no UTF-8 form and comes out as the three bytes of
  // U+FFFD.
  for (char32_t r : {U'a', U'\u00e9', U'\u20ac', U'\U0001F600', char32_t(0xD800)})
    AppendRune(enc, r);
  EXPECT_EQ(enc, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd");
  EXPECT_TRUE(IsPrint(' '));
  EXPECT_FALSE(IsPrint('\t'));
  EXPECT_FALSE(IsPrint(0x3000));  // ideographic space
  EXPECT_TRUE(IsPrint(0x4E16));
  EXPECT_FALSE(IsPrint(0x110000));
}

TEST(TextFloatTest, GForm) {
  // The field is a float so that the 32-bit overload is called. The same 0.1f widened to double
  // gives 0.10000000149011612, as the last row of the 64-bit table shows.
  struct F32 {
    float v;
    const char* want;
  };
  const F32 f32[] = {
      {0.1f, "0.1"},
      {2, "2"},
      {0.5f, "0.5"},
      {1.5f, "1.5"},
      {1e6f, "1e+06"},
      {123456, "123456"},
      {1234567, "1.234567e+06"},
      {0.0001f, "0.0001"},
      {0.00001f, "1e-05"},
      {3.4028235e38f, "3.4028235e+38"},
      {16777216, "1.6777216e+07"},
      {0, "0"},
      {-0.0f, "-0"},
      {-2.25f, "-2.25"},
      {1.1f, "1.1"},
      {-7, "-7"},
      {999999, "999999"},
  };
  for (const auto& c : f32) EXPECT_EQ(FormatFloat(c.v), c.want) << c.want;

  struct F64 {
    double v;
    const char* want;
  };
  // 999999.5 is not whole, so it takes the general digit path, yet its exponent of 5 still keeps
  // it in plain form.
  const F64 f64[] = {
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {1e-7, "1e-07"},
      {100, "100"},
      {-42, "-42"},
      {999999, "999999"},
      {999999.5, "999999.5"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
  };
  for (const auto& c : f64) EXPECT_EQ(FormatFloat(c.v), c.want) << c.want;
}

TEST(TextFloatTest, FixedAndExponentForms) {
  // One digit and dp 22, so 21 zeros are appended to reach the point.
  EXPECT_EQ(FormatFloat(1e21, 'f'), "1000000000000000000000");
  EXPECT_EQ(FormatFloat(1e-7, 'f'), "0.0000001");
  EXPECT_EQ(FormatFloat(123.456, 'f'), "123.456");
  EXPECT_EQ(FormatFloat(0.0, 'f'), "0");
  EXPECT_EQ(FormatFloat(1e21, 'e'), "1e+21");
  EXPECT_EQ(FormatFloat(1.5e-7f, 'e'), "1.5e-07");
  EXPECT_EQ(FormatFloat(1e100, 'e'), "1e+100");
  EXPECT_EQ(FormatFloat(0.0, 'e'), "0e+00");
}

TEST(TextDurationTest, Table) {
  constexpr int64_t kMs = 1000000, kS = 1000 * kMs, kM = 60 * kS, kH = 60 * kM;
  struct Case {
    int64_t ns;
    const char* want;
  };
  // The minimum's magnitude is one more than the maximum, hence the endings 808 and 807; it has no
  // positive int64_t counterpart, so the conversion must negate in unsigned arithmetic.
  const Case cases[] = {
      {0, "0s"},
      {1, "1ns"},
      {999, "999ns"},
      {1100, "1.1µs"},
      {1500, "1.5µs"},
      {2200 * 1000, "2.2ms"},
      {40 * kMs, "40ms"},
      {kS + kS / 2, "1.5s"},
      {2 * kM, "2m0s"},
      {4 * kM + 5 * kS + kMs, "4m5.001s"},
      {kH, "1h0m0s"},
      {kH + 2 * kM + 3 * kS + kS / 2, "1h2m3.5s"},
      {8 * kM + 1, "8m0.000000001s"},
      {-(kS + kS / 2), "-1.5s"},
      {-1, "-1ns"},
      {std::numeric_limits<int64_t>::max(), "2562047h47m16.854775807s"},
      {std::numeric_limits<int64_t>::min(), "-2562047h47m16.854775808s"},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationString(c.ns), c.want) << c.ns;
}

TEST(TextBytesTest, Table) {
  struct Case {
    uint64_t n;
    const char* want;
  };
  // Pairs on either side of a rounding step: 1049 is 1.049 kB and rounds to 1.0, while 1050 rounds
  // half up to 1.1. 9950 rounds to 10.0, which reaches the whole-number form and so loses its
  // decimal.
  const Case cases[] = {
      {0, "0 B"},
      {9, "9 B"},
      {10, "10 B"},
      {999, "999 B"},
      {1000, "1.0 kB"},
      {1500, "1.5 kB"},
      {1049, "1.0 kB"},
      {1050, "1.1 kB"},
      {9949, "9.9 kB"},
      {9950, "10 kB"},
      {12345678, "12 MB"},
      {82854982, "83 MB"},
      {999449, "999 kB"},
      {1000000, "1.0 MB"},
      {1000000000000000000ULL, "1.0 EB"},
      {std::numeric_limits<uint64_t>::max(), "18 EB"},
  };
  for (const auto& c : cases) EXPECT_EQ(Bytes(c.n), c.want) << c.n;
}

}  // namespace
}  // namespace jovix::platform::text
