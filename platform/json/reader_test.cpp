/*
 * Decodes JSON into small described records and checks both the values and the exact error texts,
 * with one input handed over as a whole text, as a leading value and as a stream cut into tiny
 * reads. Stream supplies the cut reads, and DecodeEveryWay runs one text through each way in. Rec
 * holds many built-in member kinds, while Shape and Pair bring their own codecs, one reading a
 * built tree and the other the tokens. Those specialisations stand outside the anonymous
 * namespaces because they must be declared in a namespace enclosing Codec. The last test drives
 * Reader directly, with no codec between.
 */
#include "platform/json/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/json/decoder.h"
#include "platform/json/millis.h"
#include "platform/json/parse.h"
#include "platform/json/record.h"

namespace jovix::platform::json {
namespace {

// A stream over text handing out at most step bytes per read.
Reader::ReadFn Stream(std::string text, size_t step) {
  // The position sits behind a shared pointer, so a copy of the returned callable carries on where
  // the other stopped instead of starting the text again.
  auto pos = std::make_shared<size_t>(0);
  return [text = std::move(text), step, pos](char* buf, size_t cap) -> Result<size_t> {
    // Five bytes with a step of 2 go out as 2, 2, 1 and then 0, given room in buf; the zero tells
    // the end of the stream.
    size_t n = std::min({step, cap, text.size() - *pos});
    std::copy_n(text.data() + *pos, n, buf);
    *pos += n;
    return n;
  };
}

// A kind that reads a whole tree: "<kind>:<raw text>".
struct Shape {
  std::string seen;
};

}  // namespace

template <>
struct Codec<Shape> {
  static void Write(Writer& w, const Shape& s) { w.String(s.seen); }
  // Taking a const Value& and no Scalar makes DecodeNext go through DecodeThroughTree, which
  // captures the value's text, builds the tree and points ctx at that text for the length of this
  // call.
  static Error Read(const Value& v, Shape& s, DecodeContext& ctx) {
    // The span of v counts in the captured text, so blanks inside the value survive. The text is
    // copied because ctx gets its former source back after the call.
    s.seen = std::string(KindName(v.kind())) + ":" + std::string(ctx.RawText(v));
    return {};
  }
};

namespace {

// Nothing is embedded and the keys differ, so the key table is plain: "a" is found by table, and
// "A" reaches the case-folding pass only after that search fails.
struct Sub {
  std::string a;
  int64_t n = 0;
  static constexpr auto Describe() {
    return Fields(Field("A", "a", &Sub::a), Field("N", "n", &Sub::n));
  }
};

struct Extra {
  std::string e;
  static constexpr auto Describe() { return Fields(Field("E", "e", &Extra::e)); }
};

// Embedding extra keeps the key table from being plain, so members are matched by DecodeKey, first
// by exact key and then by folded key. Sub covers the table lookup instead. The order in Describe
// is also the order Marshal writes the keys in.
struct Rec {
  std::string name;
  int64_t n = 0;
  uint8_t u = 0;
  float f = 0;
  double d = 0;
  bool b = false;
  time::Time t;
  RawMessage raw;
  std::optional<std::string> o;
  List<std::optional<Sub>> subs;
  std::vector<int> v;
  std::map<std::string, std::string> m;
  Value val;
  MillisDuration ms;
  // Created only when one of its keys is read: "E" matches no field exactly, folds to "e" and so
  // fills this one.
  std::optional<Extra> extra;
  Sub sub;
  Shape shape;
  static constexpr auto Describe() {
    return Fields(
        Field("Name", "name", &Rec::name), Field("N", "n", &Rec::n), Field("U", "u", &Rec::u),
        Field("F", "f", &Rec::f), Field("D", "d", &Rec::d), Field("B", "b", &Rec::b),
        Field("T", "t", &Rec::t), Field("Raw", "raw", &Rec::raw), Field("O", "o", &Rec::o),
        Field("Subs", "subs", &Rec::subs), Field("V", "v", &Rec::v), Field("M", "m", &Rec::m),
        Field("Val", "val", &Rec::val), Field("Ms", "ms", &Rec::ms), Embed("Extra", &Rec::extra),
        Field("Sub", "sub", &Rec::sub), Field("Shape", "shape", &Rec::shape));
  }
};

// Every way in to a decode: the whole text, its first value, and a stream cut
// into reads of 1, 2, 7 and 16384 bytes.
std::vector<std::pair<std::string, Error>> DecodeEveryWay(const std::string& text, const Rec& start,
                                                          std::vector<Rec>* outs) {
  std::vector<std::pair<std::string, Error>> got;
  // One copy of start for each way in: two for the text calls and four for the stream steps. The
  // vector is sized before the first decode, so references into it stay valid.
  outs->assign(6, start);
  got.emplace_back("whole", Unmarshal(text, (*outs)[0]));
  auto first = DecodeFirst(text, (*outs)[1]);
  got.emplace_back("first", first.ok() ? Error{} : first.error());
  size_t i = 2;
  // A step of 1 puts a read boundary inside each escape, number and multi-byte character; 16384 is
  // larger than the bodies used here.
  for (size_t step : {1, 2, 7, 16384}) {
    Decoder d(Stream(text, step));
    got.emplace_back("step " + std::to_string(step), d.Decode((*outs)[i++]));
  }
  return got;
}

TEST(JSONStreamDecodeTest, EveryKindAndRuleFromAnyReadBoundaries) {
  // The first key is "name" spelled with an escape, "E", "A" and "N" match by case folding only,
  // and the lone surrogate under "unknown" must be skipped without an error.
  const std::string body =
      R"({"na\u006de":"a\u00e9\ud83d\ude00<","n":-12,"u":200,"f":0.1,"d":1e-7,"b":true,)"
      R"("t":"2021-03-04T05:06:07.120+02:00","raw":{ "x" : [1, "<", "\u00e9"] },"o":"oo",)"
      R"("subs":[{"a":"x","n":1},null,{"A":"folded"}],"v":[1,2,3],"m":{"k":"v","":"e"},)"
      R"("val":{"q":[true,null,1.50e3]},"ms":1500,"E":"in extra","sub":{"N":3},)"
      R"("shape":[ 1,{"a" :2} ],"unknown":{"deep":[[{"x":"\ud800"}]]},"N":99})";
  // The output is not the input again: keys follow Describe, map keys are sorted so "" precedes
  // "k", "<" is escaped, the raw member loses its blanks and .120 its last zero. The number 1.50e3
  // inside the Value keeps its spelling.
  const std::string want =
      R"({"name":"aé😀\u003c","n":99,"u":200,"f":0.1,"d":1e-7,"b":true,)"
      R"("t":"2021-03-04T05:06:07.12+02:00","raw":{"x":[1,"\u003c","\u00e9"]},"o":"oo",)"
      R"("subs":[{"a":"x","n":1},null,{"a":"folded","n":0}],"v":[1,2,3],"m":{"":"e","k":"v"},)"
      R"("val":{"q":[true,null,1.50e3]},"ms":1500,"e":"in extra","sub":{"a":"","n":3},)"
      R"("shape":"array:[ 1,{\"a\" :2} ]"})";
  std::vector<Rec> outs;
  for (const auto& [way, err] : DecodeEveryWay(body, Rec{}, &outs)) {
    ASSERT_TRUE(err.ok()) << way << ": " << err.text();
  }
  for (const Rec& r : outs) {
    EXPECT_EQ(*Marshal(r), want);
    EXPECT_EQ(r.raw.text, R"({ "x" : [1, "<", "\u00e9"] })");  // byte for byte
    EXPECT_EQ(r.n, 99);                                        // "N" folds to "n" and comes last
  }

  // Null and empty: null resets lists, optionals and raw text, an empty list
  // is set; missing keys and nulls leave other kinds as they were.
  Rec start;
  start.name = "kept";
  start.o = "set";
  // One element makes the list set and non-empty, so the check below proves that null really
  // cleared it.
  start.subs = List<std::optional<Sub>>{Sub{}};
  // The text has no "ms" key, so the 5 must survive. A null would not do here, as this kind
  // refuses it.
  start.ms.nanoseconds = 5;
  for (const auto& [way, err] :
       DecodeEveryWay(R"({"name":null,"o":null,"subs":null,"v":[],"raw":null,"val":null,"t":null})",
                      start, &outs)) {
    ASSERT_TRUE(err.ok()) << way << ": " << err.text();
  }
  for (const Rec& r : outs) {
    EXPECT_EQ(r.name, "kept");
    EXPECT_FALSE(r.o);
    EXPECT_TRUE(r.subs.is_null());
    // The raw codec captures any value without looking at its kind, so null is kept as its four
    // letters and not as empty text.
    EXPECT_EQ(r.raw.text, "null");
    EXPECT_EQ(r.ms.nanoseconds, 5);
  }
  // The list is null from the decode above. Without mark_set in its codec, [] would leave it empty
  // and unset, and it would still count as null.
  ASSERT_TRUE(Unmarshal(R"({"subs":[]})", outs[0]).ok());
  EXPECT_FALSE(outs[0].subs.is_null());
}

TEST(JSONStreamDecodeTest, FaultsAndMisfitsKeepTheirTexts) {
  struct Case {
    std::string in;
    std::string whole;   // Unmarshal
    std::string stream;  // the first value of a stream read a byte at a time
  };
  // Offsets count from zero. The two texts differ where the way in matters: Unmarshal reads on
  // past {"name":5} and meets the x at 11, while a stream decode ends at the brace and reports the
  // misfit. Six blanks before a value turn offset 11 into 5.
  const Case cases[] = {
      // A fault in the text wins over a misfit before it.
      {R"({"name":5,"x":})", "invalid character '}' looking for beginning of value (at offset 14)",
       "invalid character '}' looking for beginning of value (at offset 14)"},
      {R"({"name":5} x)", "invalid character 'x' after top-level value (at offset 11)",
       R"(cannot decode number 5 into field "name" of type string)"},
      {R"({"name":"a")", "unexpected end of JSON input", "unexpected EOF"},
      {"", "unexpected end of JSON input", "EOF"},
      {"}", "invalid character '}' looking for beginning of value (at offset 0)",
       "invalid character '}' looking for beginning of value (at offset 0)"},
      // Blanks read before a value are not counted in a stream's offsets.
      {"   \n  {\"a\" 1}", "invalid character '1' after object key (at offset 11)",
       "invalid character '1' after object key (at offset 5)"},
      {R"("\ud800\u12g4")",
       R"(invalid character 'g' in \u hexadecimal character escape (at offset 11))",
       R"(invalid character 'g' in \u hexadecimal character escape (at offset 11))"},
      {"{\"name\":\"a\nb\"}", R"(invalid character '\n' in string literal (at offset 10))",
       R"(invalid character '\n' in string literal (at offset 10))"},
      {R"({"n":1.5,"name":5})", R"(cannot decode number 1.5 into field "n" of type int64)",
       R"(cannot decode number 1.5 into field "n" of type int64)"},
      {R"({"u":300})", R"(cannot decode number 300 into field "u" of type uint8)",
       R"(cannot decode number 300 into field "u" of type uint8)"},
      {R"({"subs":[{"n":"x"}]})", R"(cannot decode string into field "subs[0].n" of type int64)",
       R"(cannot decode string into field "subs[0].n" of type int64)"},
      {R"({"m":{"k":[]}})", R"(cannot decode array into field "m.k" of type string)",
       R"(cannot decode array into field "m.k" of type string)"},
      {R"({"t":"bad"})", R"(field "t": parsing time "bad" as RFC 3339 time)",
       R"(field "t": parsing time "bad" as RFC 3339 time)"},
      {R"({"ms":null})", R"(cannot decode null into field "ms" of type Duration)",
       R"(cannot decode null into field "ms" of type Duration)"},
      {R"([{"name":"x"}])", "cannot decode array into value of type Rec",
       "cannot decode array into value of type Rec"},
  };
  for (const auto& c : cases) {
    Rec r;
    Error whole = Unmarshal(c.in, r);
    ASSERT_FALSE(whole.ok()) << c.in;
    EXPECT_EQ(whole.text(), c.whole) << c.in;
    Decoder d(Stream(c.in, 1));
    Error stream = d.Decode(r);
    ASSERT_FALSE(stream.ok()) << c.in;
    EXPECT_EQ(stream.text(), c.stream) << c.in;
    // The tree parser fails on the same faults with the same texts.
    auto tree = Parse(c.in);
    // A misfit such as {"u":300} is well-formed JSON, so Parse accepts it and leaves no text to
    // compare.
    if (!tree.ok()) {
      EXPECT_EQ(tree.error().text(), c.whole) << c.in;
    }
  }
  // Input that ends inside a value and input that ends before one give different errors, so a loop
  // over a stream can tell a cut value from a normal end.
  EXPECT_TRUE(
      Decoder(Stream(R"({"name":"a")", 3)).Decode(*std::make_unique<Rec>()).same(UnexpectedEnd()));
  EXPECT_TRUE(Decoder(Stream(" ", 3)).Decode(*std::make_unique<Rec>()).same(EndOfInput()));

  // A misfit keeps what came before it; a fault leaves the record untouched.
  Rec r;
  r.name = "pre";
  // DecodeTop fills a copy and moves it back unless the reader has failed. 1.5 is sound JSON that
  // does not fit, so the copy with "x" in it is kept.
  EXPECT_FALSE(Unmarshal(R"({"name":"x","n":1.5})", r).ok());
  EXPECT_EQ(r.name, "x");
  r.name = "pre";
  // Here the reader itself fails at the closing brace, and the copy is dropped with the "x" it had
  // taken.
  EXPECT_FALSE(Unmarshal(R"({"name":"x","n":})", r).ok());
  EXPECT_EQ(r.name, "pre");

  // A misfit passes its value over: the stream goes on with the next one.
  Decoder d(Stream(R"({"subs":{}} {"name":"after"})", 2));
  EXPECT_EQ(d.Decode(r).text(), R"(cannot decode object into field "subs" of type list)");
  ASSERT_TRUE(d.Decode(r).ok());
  EXPECT_EQ(r.name, "after");
  EXPECT_TRUE(d.Decode(r).same(EndOfInput()));
}

// A kind that walks its own array and keeps the path steps by hand: its two
// items are named "a" and "b", any further item by its index.
struct Pair {
  int64_t a = 0, b = 0;
};

}  // namespace

template <>
struct Codec<Pair> {
  // Two items are written whatever was read, so a shorter input comes back padded.
  static void Write(Writer& w, const Pair& p) {
    w.BeginArray();
    w.Int(p.a);
    w.Int(p.b);
    w.EndArray();
  }
  // DecodeNext picks a codec's Decode before any Read. An array of any length is accepted, but
  // null is a mismatch here, unlike for a vector.
  static Error Decode(Reader& r, Pair& p, DecodeContext& ctx) {
    Kind kind;
    if (Error err = r.Peek(kind); !err.ok()) return err;
    // Peek has not taken the value, so Mismatch can still take it and name its kind.
    if (kind != Kind::kArray) return Mismatch(r, "Pair", ctx);
    (void)r.BeginArray();
    for (size_t i = 0;; ++i) {
      bool more;
      if (Error err = r.NextItem(more); !err.ok()) return err;
      if (!more) return {};
      // Items past the second are decoded and thrown away, which still checks them: in
      // [1,2,3,true] the last one fails as item 3.
      int64_t extra = 0;
      if (i < 2) {
        // A pushed key must outlive its step; string literals do.
        ctx.PushKey(i == 0 ? "a" : "b");
      } else {
        ctx.PushIndex(i);
      }
      Error err = internal::DecodeNext(r, i == 0 ? p.a : i == 1 ? p.b : extra, ctx);
      // Popped before err is looked at, so both outcomes leave the path balanced; the error has
      // already built its text. Without it the second item's path would read "pairs[1].a.b".
      ctx.Pop();
      if (!err.ok()) return err;
    }
  }
};

namespace {

struct Pairs {
  std::vector<Pair> pairs;
  std::map<std::string, Pair> named;
  static constexpr auto Describe() {
    return Fields(Field("Pairs", "pairs", &Pairs::pairs), Field("Named", "named", &Pairs::named));
  }
};

TEST(JSONStreamDecodeTest, PathStepsKeptByHandJoinTheFieldPath) {
  // In the "[q]" case the null leaves the first item at 0, and the object then fails at "b". A key
  // that starts with a bracket joins the path without a dot.
  const struct {
    std::string in, error;
  } cases[] = {
      {R"({"pairs":[[1,2],[3,"x"]]})",
       R"(cannot decode string into field "pairs[1].b" of type int64)"},
      {R"({"pairs":[[1,2,3,true]]})",
       R"(cannot decode bool into field "pairs[0][3]" of type int64)"},
      {R"({"named":{"p":[1,2],"[q]":[null,{}]}})",
       R"(cannot decode object into field "named[q].b" of type int64)"},
      {R"({"pairs":[[1,2]],"named":{"p":{}}})",
       R"(cannot decode object into field "named.p" of type Pair)"},
  };
  for (const auto& c : cases) {
    Pairs p;
    Error whole = Unmarshal(c.in, p);
    EXPECT_EQ(whole.text(), c.error) << c.in;
    Error stream = Decoder(Stream(c.in, 1)).Decode(p);
    EXPECT_EQ(stream.text(), c.error) << c.in;
  }
  Pairs p;
  // The 5 is read and dropped, and [6] never reaches the second item, which stays 0.
  ASSERT_TRUE(Unmarshal(R"({"pairs":[[1,2],[3,4,5]],"named":{"x":[6]}})", p).ok());
  EXPECT_EQ(*Marshal(p), R"({"pairs":[[1,2],[3,4]],"named":{"x":[6,0]}})");
}

TEST(JSONStreamDecodeTest, DepthAndLengthAreBounded) {
  auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The record is the first level: a raw member may nest 999 more.
  Rec r;
  EXPECT_TRUE(Unmarshal("{\"raw\":" + nested(999) + "}", r).ok());
  EXPECT_EQ(r.raw.text.size(), 2 * 999u);
  // Four ways of consuming a value meet the same limit: captured text, a tree, a tree with its
  // text captured, and a skip. For "raw" the first bracket is at 7, so the 1000th, one level too
  // deep, is at 1006.
  for (const std::string key : {"raw", "val", "shape", "unknown"}) {
    std::string deep = "{\"" + key + "\":" + nested(1000) + "}";
    Error err = Unmarshal(deep, r);
    ASSERT_FALSE(err.ok()) << key;
    EXPECT_EQ(err.text(),
              "exceeded max depth (at offset " + std::to_string(key.size() + 4 + 999) + ")")
        << key;
  }

  // Far deeper input in a stream fails the same way, holding little of it.
  Decoder deep(Stream("{\"unknown\":" + std::string(1 << 20, '['), 16384));
  EXPECT_NE(deep.Decode(r).text().find("exceeded max depth"), std::string::npos);
  EXPECT_LT(deep.Buffered().size(), 32768u);

  // A long list goes through a small buffer.
  std::string list = "[";
  // The text comes to 588891 bytes: 488890 digits, 100000 separators or closing bracket, and the
  // opening one.
  for (int i = 0; i < 100000; ++i) list += std::to_string(i) + (i + 1 < 100000 ? "," : "]");
  std::vector<int> ints;
  size_t most = 0;
  auto step = Stream(list, 1000);
  // The callable refers to the decoder it is given to, so it may run only once d is constructed;
  // the reads happen inside Decode.
  Decoder d([&](char* buf, size_t cap) -> Result<size_t> {
    // Sampled as each read begins, so it shows how much was still held when more input was asked
    // for.
    most = std::max(most, d.Buffered().size());
    return step(buf, cap);
  });
  ASSERT_TRUE(d.Decode(ints).ok());
  ASSERT_EQ(ints.size(), 100000u);
  EXPECT_EQ(ints.back(), 99999);
  EXPECT_LT(most, 1000u);
}

TEST(JSONStreamDecodeTest, ReaderTakesValuesPieceByPiece) {
  // Each value is looked at (Peek) before it is taken.
  Reader r(Stream(R"( {"k" : [1, "two", {"x":null}], "k2": true} )", 3));
  r.BeginValue();
  Kind kind;
  ASSERT_TRUE(r.Peek(kind).ok());
  EXPECT_EQ(kind, Kind::kObject);
  ASSERT_TRUE(r.BeginObject().ok());
  bool more;
  std::string_view key;
  ASSERT_TRUE(r.NextMember(more, key).ok());
  ASSERT_TRUE(more);
  EXPECT_EQ(key, "k");
  ASSERT_TRUE(r.Peek(kind).ok());
  EXPECT_EQ(kind, Kind::kArray);
  ASSERT_TRUE(r.BeginArray().ok());
  ASSERT_TRUE(r.NextItem(more).ok());
  ASSERT_TRUE(r.Peek(kind).ok());
  std::string_view text;
  ASSERT_TRUE(r.ReadNumber(text).ok());
  EXPECT_EQ(text, "1");
  ASSERT_TRUE(r.NextItem(more).ok());
  Scalar s;
  // ReadScalar follows NextItem with no Peek in between, just as DecodeNext calls it.
  ASSERT_TRUE(r.ReadScalar(s).ok());
  EXPECT_EQ(s.kind, Kind::kString);
  EXPECT_EQ(s.text, "two");
  ASSERT_TRUE(r.NextItem(more).ok());
  ASSERT_TRUE(r.Peek(kind).ok());
  // Capture starts after Peek, the order DecodeThroughTree uses too, and the captured text begins
  // at the brace and not at the blank after the comma.
  r.BeginCapture();
  ASSERT_TRUE(r.Skip().ok());
  EXPECT_EQ(r.EndCapture(), R"({"x":null})");
  ASSERT_TRUE(r.NextItem(more).ok());
  EXPECT_FALSE(more);
  // Called inside the outer object, with "k2" unread: it passes that member and the closing brace.
  ASSERT_TRUE(r.SkipRest().ok());
  // The closing brace is byte 42, so 43 bytes are taken, the leading blank included.
  EXPECT_EQ(r.Offset(), 43u);
  EXPECT_EQ(r.Unread(), " ");
}

}  // namespace
}  // namespace jovix::platform::json
