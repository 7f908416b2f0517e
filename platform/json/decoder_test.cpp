/*
 * Feeds the decoder from in-memory streams that hand out a few bytes at a time, so that values and
 * tokens are cut at many places. The tests check that results do not depend on those cuts, that
 * reading stops once a value is complete, and that the kinds of stream end and failure can be told
 * apart. The last one covers appending, where a failure must leave the list untouched.
 */
#include "platform/json/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace jovix::platform::json {
namespace {

// A stream over text handing out at most step bytes per read.
Decoder::ReadFn Stream(std::string text, size_t step, size_t* reads = nullptr) {
  // The lambda is not mutable and may be copied along with the ReadFn; the shared counter lets it
  // advance and keeps copies at one position.
  auto pos = std::make_shared<size_t>(0);
  return [text = std::move(text), step, pos, reads](char* buf, size_t cap) -> Result<size_t> {
    if (reads) ++*reads;
    size_t n = std::min({step, cap, text.size() - *pos});
    std::copy_n(text.data() + *pos, n, buf);
    *pos += n;
    return n;
  };
}

struct Entry {
  std::string type;
  RawMessage data;
  static constexpr auto Describe() {
    return Fields(Field("Type", "type", &Entry::type), Field("Data", "data", &Entry::data));
  }
};

TEST(JSONDecoderTest, ValuesAcrossAnyReadBoundaries) {
  // The string in data holds }] and an escaped quote, which must not be taken for structure, and
  // no blank parts null from the last object.
  const std::string text =
      " {\"type\":\"a\",\"data\":{\"x\":\"}]\\\"\"}}\n[1, [2]] \"top \\\" str\" 12.5e1 true "
      "null{\"type\":\"b\"}";
  // A step of 1 cuts inside every longer token; 1000 offers the whole text at once.
  for (size_t step : {1, 2, 3, 7, 1000}) {
    Decoder d(Stream(text, step));
    Entry e;
    ASSERT_TRUE(d.Decode(e).ok()) << step;
    EXPECT_EQ(e.type, "a");
    EXPECT_EQ(e.data.text, R"({"x":"}]\""})");
    auto arr = d.NextValue();
    ASSERT_TRUE(arr.ok()) << step << arr.error().text();
    EXPECT_EQ(arr->items().size(), 2u);
    EXPECT_EQ(d.NextValue()->text(), "top \" str");
    EXPECT_EQ(d.NextValue()->text(), "12.5e1");
    EXPECT_TRUE(d.NextValue()->bool_value());
    EXPECT_TRUE(d.NextValue()->is_null());
    ASSERT_TRUE(d.Decode(e).ok());
    EXPECT_EQ(e.type, "b");
    EXPECT_TRUE(d.NextValue().error().same(EndOfInput())) << step;
  }
}

TEST(JSONDecoderTest, ReadsOnlyWhatTheValueNeeds) {
  size_t reads = 0;
  Decoder d(Stream("{\"type\":\"t\"}" + std::string(100000, ' ') + "tail", 16, &reads));
  Entry e;
  ASSERT_TRUE(d.Decode(e).ok());
  // The value is 12 bytes and one read returns 16, so 4 blanks stay buffered and the rest is not
  // asked for.
  EXPECT_EQ(reads, 1u);
  EXPECT_EQ(d.Buffered(), "    ");
}

TEST(JSONDecoderTest, BlanksBeforeAValueAreNotKept) {
  size_t reads = 0;
  Decoder d([&](char* buf, size_t cap) -> Result<size_t> {
    // Ends an otherwise endless run of blanks; a buffer that kept them would have grown through
    // 1000 full reads by then.
    if (++reads > 1000) return errors::New("stop");
    std::fill_n(buf, cap, ' ');
    return cap;
  });
  EXPECT_EQ(d.NextValue().error().text(), "stop");
  EXPECT_LT(d.Buffered().size(), 100000u);
  auto after = Decoder(Stream(std::string(100000, '\n') + "[7]", 16)).NextValue();
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(after->is_array());
}

TEST(JSONDecoderTest, EndsAndFailures) {
  EXPECT_TRUE(Decoder(Stream("", 4)).NextValue().error().same(EndOfInput()));
  EXPECT_TRUE(Decoder(Stream("  \n", 4)).NextValue().error().same(EndOfInput()));
  EXPECT_TRUE(Decoder(Stream("{\"a\":[1,", 4)).NextValue().error().same(UnexpectedEnd()));
  EXPECT_TRUE(Decoder(Stream("\"abc", 4)).NextValue().error().same(UnexpectedEnd()));
  auto bad = Decoder(Stream("}", 4)).NextValue();
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().text().find("invalid character '}'"), std::string::npos);
  Decoder failing([](char*, size_t) -> Result<size_t> { return errors::New("connection reset"); });
  EXPECT_EQ(failing.NextValue().error().text(), "connection reset");
  Entry e;
  Error kind = Decoder(Stream("{\"type\":1}", 3)).Decode(e);
  ASSERT_FALSE(kind.ok());
  EXPECT_NE(kind.text().find("field \"type\""), std::string::npos);
}

TEST(JSONDecoderTest, AppendJoinsListsAndLeavesTheListAsItWasOnFailure) {
  auto types = [](const std::vector<Entry>& list) {
    std::string out;
    for (const auto& e : list) out += e.type + ",";
    return out;
  };
  std::vector<Entry> list(1);
  list[0].type = "kept";
  Decoder d(Stream(R"([{"type":"a"},{"type":"b"}] null [] [{"type":"c"}])", 3));
  // The four values add a and b, nothing for null, nothing for the empty array, then c.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(d.DecodeAppend(list).ok()) << i;
  EXPECT_EQ(types(list), "kept,a,b,c,");

  // In the first case x decodes before the second item fails, so it must be cut off again. The
  // index in [1].type counts within the array being decoded, not within list, which already holds
  // four records.
  struct Case {
    std::string text, error;
  } cases[] = {
      {R"([{"type":"x"},{"type":1}])", "field \"[1].type\""},
      {R"({"type":"x"})", "cannot decode object into value of type list"},
      {R"([{"type":"x"},)", "unexpected EOF"},
      {R"([{"type":"x"}})", "invalid character '}'"},
  };
  for (const auto& c : cases) {
    Decoder bad(Stream(c.text, 4));
    Error err = bad.DecodeAppend(list);
    ASSERT_FALSE(err.ok()) << c.text;
    EXPECT_NE(err.text().find(c.error), std::string::npos) << c.text << ": " << err.text();
    EXPECT_EQ(types(list), "kept,a,b,c,") << c.text;
  }
  // A list that did not fit is passed over: the value after it still reads.
  Decoder next(Stream(R"([{"type":2}] [{"type":"d"}])", 5));
  EXPECT_FALSE(next.DecodeAppend(list).ok());
  ASSERT_TRUE(next.DecodeAppend(list).ok());
  EXPECT_EQ(types(list), "kept,a,b,c,d,");
}

}  // namespace
}  // namespace jovix::platform::json
