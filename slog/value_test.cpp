/*
 * Checks the JSON and text forms of FieldValue, and of the Map, Masked and error fields built on
 * it, against exact strings. Most tests build a value through FieldValue's implicit constructor,
 * render it with JSON(), and compare the result. Flat() removes line feeds where only the content
 * matters, while tests of the layout compare the raw output. The small structs at the top each
 * steer the encoder into one branch of its rules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "platform/errors/errors.h"
#include "platform/json/millis.h"
#include "platform/json/record.h"
#include "slog/field.h"
#include "slog/internal/json_scan.h"

namespace jovix::slog {
namespace {

namespace errors = platform::errors;
using namespace std::chrono_literals;
using Err = platform::errors::Error;

std::string JSON(const FieldValue& v) {
  std::string out;
  v.AppendJSON(out);
  return out;
}

// Line feeds between members are the encoder's own; strip them to compare.
std::string Flat(std::string s) {
  // Only real line feeds are dropped. One inside a logged text has already been escaped to a
  // backslash and an n, so it survives.
  std::string out;
  for (char c : s) {
    if (c != '\n') out += c;
  }
  return out;
}

// Has String() but no MarshalJSON() or Describe(), so Encode reaches the String() rule and quotes
// the text.
struct Named {
  std::string String() const { return "named<" + n + ">"; }
  std::string n;
};

// Hands raw over unchecked, which lets a test feed the encoder loosely spaced or broken JSON.
struct OwnJSONValue {
  std::string raw;
  std::string MarshalJSON() const { return raw; }
};

// The Result return type selects the branch of CallOwnJSON that looks at ok() before using the
// text. Detail calls MarshalJSON() again for the error map, fails again and yields "?".
struct FailingJSON {
  Result<std::string> MarshalJSON() const { return errors::New("no form", std::source_location{}); }
};

// Raises from inside Encode, so the failure is handled by the catch in FieldValue::AppendJSON and
// not by an Error return.
struct ThrowingString {
  std::string String() const { throw std::runtime_error("boom"); }
};

namespace json = platform::json;

struct ICEServer {
  std::vector<std::string> urls;
  std::string username;
  double weight = 0;
  static constexpr auto Describe() {
    // The first name appears in the detailed text, the second is the JSON key. OmitEmpty drops
    // weight when it is 0.
    return json::Fields(json::Field("URLs", "urls", &ICEServer::urls),
                        json::Field("Username", "username", &ICEServer::username),
                        json::Field("Weight", "weight", &ICEServer::weight).OmitEmpty());
  }
};

// Described for tables only: nothing goes under a JSON key.
struct TableOnly {
  std::string name;
  int count = 0;
  static constexpr auto Describe() {
    // With NoJSON on both fields HasJSONKey is false, and as there is no String() either, Encode
    // falls through to the detailed text.
    return json::Fields(json::Field("Name", "", &TableOnly::name).NoJSON(),
                        json::Field("Count", "", &TableOnly::count).NoJSON());
  }
};

// A plain error: made without a recorded location.
Err Plain(const char* text) { return errors::New(text, std::source_location{}); }

TEST(FieldValue, ScalarsTextsAndContainers) {
  struct Case {
    const char* name;
    FieldValue value;
    std::string want;
  };
  // Lists written by Encode put a line feed before each element, so {1, 2} gives "[\n1,\n2]" and
  // an empty list stays "[]". A map goes through Plain, which writes everything below it
  // compactly, so the same list under a key is [1,2]. Map keys are sorted as quoted text, not as
  // numbers: 10 comes before 2 because '1' sorts before '2'.
  std::vector<Case> cases = {
      {"int", 42, "42"},
      {"negative", -7L, "-7"},
      {"unsigned max", std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
      {"bool", true, "true"},
      {"double", 1.5, "1.5"},
      {"float keeps its own precision", 1.1f, "1.1"},
      {"large double", 1e21, "1e+21"},
      {"tiny double", 1e-7, "1e-7"},
      {"plain range double", 123456789.0, "123456789"},
      {"text", std::string("hi"), "\"hi\""},
      {"literal", "lit", "\"lit\""},
      {"view", std::string_view("sv"), "\"sv\""},
      {"html and control escapes", "<a&b>\"\\\n\t\x01",
       "\"\\u003ca\\u0026b\\u003e\\\"\\\\\\n\\t\\u0001\""},
      {"line separators", "a\u2028b\u2029", "\"a\\u2028b\\u2029\""},
      {"invalid utf-8 replaced",
       std::string("a\xff"
                   "b"),
       "\"a\\ufffdb\""},
      {"null c text", static_cast<const char*>(nullptr), "null"},
      {"null value", FieldValue(), "null"},
      {"duration as text", std::chrono::milliseconds(1500), "\"1.5s\""},
      {"complex as text", std::complex<double>(1, -2), "\"(1-2i)\""},
      {"String() text", Named{"x"}, "\"named\\u003cx\\u003e\""},
      {"null shared pointer", std::shared_ptr<int>(), "null"},
      {"shared pointer followed", std::make_shared<int>(5), "5"},
      {"pointer to list followed", std::make_shared<std::vector<int>>(std::vector<int>{1}),
       "[\n1]"},
      {"null list", std::optional<std::vector<int>>(), "null"},
      {"empty list", std::vector<int>{}, "[]"},
      {"list", std::vector<std::string>{"a", "b"}, "[\n\"a\",\n\"b\"]"},
      {"array", std::array<int, 2>{1, 2}, "[\n1,\n2]"},
      {"list of lists", std::vector<std::vector<int>>{{1}, {}}, "[\n[\n1],\n[]]"},
      {"map keys sorted", std::map<std::string, int>{{"b", 2}, {"a", 1}}, "{\"a\":1,\"b\":2}"},
      {"unordered map keys sorted",
       std::unordered_map<std::string, int>{{"z", 1}, {"c", 2}, {"m", 3}},
       "{\"c\":2,\"m\":3,\"z\":1}"},
      {"map with list values compact", std::map<std::string, std::vector<int>>{{"k", {1, 2}}},
       "{\"k\":[1,2]}"},
      {"integer keys", std::map<int, bool>{{2, true}, {10, false}}, "{\"10\":false,\"2\":true}"},
      {"own JSON compacted and escaped", OwnJSONValue{" { \"a\" : [ 1 , \"<\" ] } "},
       "{\"a\":[1,\"\\u003c\"]}"},
      {"nested map compacted", Map{Field("a", 1), Field("b", Map{Field("c", "d")})},
       "{\"a\":1,\"b\":{\"c\":\"d\"}}"},
      {"time as RFC 3339", platform::time::Time::Unix(1700000000, 5000000),
       "\"2023-11-14T22:13:20.005Z\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JSON(c.value), c.want) << c.name;
}

TEST(FieldValue, WrappedErrorListsEachStepThenThePlainCause) {
  Err inner = Plain("connection refused");
  // Wrap records the line it is called on, so the call must stay directly below this one; a line
  // put between them breaks the expected location.
  int line = __LINE__ + 1;
  Err err = errors::Wrap(inner, "dial broker");
  std::string got = JSON(err);
  std::string loc = std::string(__FILE__) + ":" + std::to_string(line);
  // Taken in the test body, as Wrap's own location is, so both name the same function.
  std::string fun = std::source_location::current().function_name();
  std::string want = "[\n{\"msg\":\"dial broker\",\"fun\":";
  std::string fun_json;
  internal::AppendJSONString(fun_json, fun);
  std::string loc_json;
  internal::AppendJSONString(loc_json, loc);
  want += fun_json + ",\"loc\":" + loc_json + "},\n\"connection refused\"]";
  // Compared without Flat, which also pins the line feeds before the step and before the final
  // text.
  EXPECT_EQ(got, want);
}

TEST(FieldValue, ErrorChainsOfEveryShape) {
  // The error a chain ends with is its text, located or not.
  std::string two = Flat(JSON(errors::Wrap(errors::New("leaf"), "outer")));
  // rfind with position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(two.rfind("[{\"msg\":\"outer\"", 0), 0u) << two;
  // A suffix test: 9 is the length of the text searched for, and the two must change together. The
  // same holds for 11 and 16 below.
  EXPECT_EQ(two.rfind("},\"leaf\"]"), two.size() - 9) << two;
  // This error records a location but wraps nothing, so it does not list itself.
  EXPECT_EQ(JSON(errors::New("located")), "\"located\"");
  // A plain error alone is its text; no error is null.
  EXPECT_EQ(JSON(Plain("eof")), "\"eof\"");
  EXPECT_EQ(JSON(Err()), "null");
  // Messages are trimmed; a plain step in the middle ends the list with its
  // whole text.
  Err mid = errors::Wrap(errors::Wrap(errors::New("bottom"), " middle "), "top");
  std::string s = Flat(JSON(mid));
  EXPECT_NE(s.find("},{\"msg\":\"middle\""), std::string::npos) << s;
  EXPECT_EQ(s.rfind("},\"bottom\"]"), s.size() - 11) << s;
  // The empty source_location leaves the middle step without a frame. The list therefore stops
  // there, and its text already includes the cause: "plain: root".
  Err plain_middle =
      errors::Wrap(errors::Wrap(Plain("root"), "plain", std::source_location{}), "top");
  std::string p = Flat(JSON(plain_middle));
  EXPECT_EQ(p.rfind("[{\"msg\":\"top\"", 0), 0u) << p;
  EXPECT_EQ(p.rfind("},\"plain: root\"]"), p.size() - 16) << p;
}

TEST(FieldValue, UnencodableValuesBecomeTheErrorMap) {
  struct Case {
    const char* name;
    FieldValue value;
    std::string cause;
    std::string value_text;
  };
  // The last column is the value's detailed text, or "?" when that cannot be had either. One bad
  // element replaces the whole map, not just its entry. A complex number is fine as a field of its
  // own, but inside a map it meets Plain, which rejects it; Detail still shows 1 and 2 as (1+2i),
  // adding the plus sign itself.
  std::vector<Case> cases = {
      {"NaN", std::nan(""), "json: unsupported value: NaN", "NaN"},
      {"infinity in a map", std::map<std::string, double>{{"x", HUGE_VAL}},
       "json: unsupported value: +Inf", "map[x:+Inf]"},
      {"complex in a map", std::map<std::string, std::complex<float>>{{"c", {1, 2}}},
       "json: unsupported type:", "map[c:(1+2i)]"},
      {"invalid own JSON", OwnJSONValue{"{\"a\":"}, "unexpected end of JSON input", "?"},
      {"own JSON fails", FailingJSON{}, "no form", "?"},
      {"String() throws", ThrowingString{}, "json: boom", "?"},
  };
  for (const auto& c : cases) {
    std::string got = JSON(c.value);
    std::string flat = Flat(got);
    // AppendErrorMap wraps the failure with a recorded location, so the error member is always a
    // list that opens with this step.
    EXPECT_EQ(flat.rfind("{\"error\":[{\"msg\":\"failed to marshal to JSON\"", 0), 0u)
        << c.name << ": " << got;
    // The cause is searched for anywhere because its depth varies: a failing MarshalJSON() adds a
    // wrapping step of its own.
    EXPECT_NE(flat.find(c.cause), std::string::npos) << c.name << ": " << got;
    EXPECT_NE(flat.find("\"type\":"), std::string::npos) << c.name << ": " << got;
    std::string value_json;
    internal::AppendJSONString(value_json, c.value_text);
    // The closing brace in the pattern pins "value" as the last member.
    EXPECT_NE(flat.find("\"value\":" + value_json + "}"), std::string::npos)
        << c.name << ": " << got;
    // Whatever failed, the result is still JSON.
    EXPECT_TRUE(internal::ScanJSON(got, [](internal::JSONToken, std::string_view) {}).ok())
        << c.name;
  }
  EXPECT_NE(JSON(std::nan("")).find("\"type\":\"double\""), std::string::npos);
}

TEST(FieldValue, DescribedRecordsAndJSONKinds) {
  EXPECT_EQ(JSON(ICEServer{{"stun:a", "turn:b"}, "u<1>", 0}),
            "{\"urls\":[\"stun:a\",\"turn:b\"],\"username\":\"u\\u003c1\\u003e\"}");
  // The line feed belongs to the outer list; the record inside is written compactly by the codec.
  EXPECT_EQ(JSON(std::vector<ICEServer>{{{}, "x", 0}}), "[\n{\"urls\":[],\"username\":\"x\"}]");
  EXPECT_EQ(JSON(std::optional<ICEServer>()), "null");
  // Without any JSON key a record is its detailed text.
  EXPECT_EQ(JSON(TableOnly{"n", 3}), "\"{Name:n Count:3}\"");
  EXPECT_EQ(JSON(json::MillisDuration{1500000000}), "\"1.5s\"");  // its own text form
  EXPECT_EQ(JSON(json::RawMessage{" {\"a\" : 1} "}), "{\"a\":1}");
  // An unset json::List is null and an empty one is [], both as a field and, as the map below
  // shows, under a key.
  EXPECT_EQ(JSON(json::List<int>()), "null");
  EXPECT_EQ(JSON(json::List<int>::Empty()), "[]");
  EXPECT_EQ(JSON(std::map<std::string, json::List<int>>{{"n", {}}, {"l", {1}}}),
            "{\"l\":[1],\"n\":null}");
  EXPECT_EQ(JSON(json::Value()), "null");
  // The same type has two forms. As a field it uses String(), as in "1.5s" above; inside a map
  // Plain tries the codec before String(), so 2000000 nanoseconds become the number 2.
  EXPECT_EQ(JSON(std::map<std::string, json::MillisDuration>{{"d", {2000000}}}), "{\"d\":2}");

  std::string bad = Flat(JSON(ICEServer{{}, "x", std::nan("")}));
  EXPECT_EQ(bad.rfind("{\"error\":[", 0), 0u) << bad;
  // The fallback text uses the described names, such as URLs, and not the JSON keys.
  EXPECT_NE(bad.find("\"value\":\"{URLs:[] Username:x Weight:NaN}\"}"), std::string::npos) << bad;
}

TEST(FieldValue, TextIsOfferedOnlyForTextsAndErrors) {
  // Text() returns the stored string as it is, with the line feed unescaped.
  EXPECT_EQ(FieldValue("a\nb").Text(), "a\nb");
  EXPECT_EQ(FieldValue(std::string("x")).Text(), "x");
  EXPECT_FALSE(FieldValue(3).Text());
  // A String() member does not count as text here; the model offers only a std::string or a failed
  // Error.
  EXPECT_FALSE(FieldValue(Named{"n"}).Text());
  EXPECT_FALSE(FieldValue(Err()).Text());
  EXPECT_EQ(FieldValue(Plain("p")).Text(), "p");
  std::string detail = *FieldValue(errors::New("located")).Text();
  // An error with a recorded location has a detailed form of several lines, unlike the plain one
  // above.
  EXPECT_NE(detail.find('\n'), std::string::npos) << detail;
}

TEST(Map, MarshalJSONKeepsOrderAndDuplicates) {
  Map m{Field("b", 1), Field("a", "x"), Field("b", 2)};
  // Called directly, Map puts each member on a line of its own and keeps both "b" entries. As the
  // value of a field the same output is compacted, as the nested map case in the first table
  // shows.
  EXPECT_EQ(m.MarshalJSON(), "{\n\"b\":1,\n\"a\":\"x\",\n\"b\":2}");
  EXPECT_EQ(Map{}.MarshalJSON(), "{}");
  Map escaped{Field("<k>", 1)};
  EXPECT_EQ(escaped.MarshalJSON(), "{\n\"\\u003ck\\u003e\":1}");
}

TEST(Masked, SecretsNeverAppear) {
  Field f = Masked("token", "s3cr3t-value");
  EXPECT_EQ(f.Name, "token");
  EXPECT_EQ(JSON(f.Value), "\"********\"");
  EXPECT_FALSE(f.Value.Text());  // never moved out as a raw text either
  // An empty input stays empty, so an unset value can be told from a masked one. Any other input
  // checked here gives the same eight stars, whatever its length.
  EXPECT_EQ(JSON(Masked("token", "").Value), "\"\"");
  EXPECT_EQ(Mask("abc"), "********");
  EXPECT_EQ(Mask(""), "");
  // Nesting is checked as well, since an inner map is rendered by its own MarshalJSON().
  Map m{f, Field("inner", Map{Masked("credential", "pw")})};
  EXPECT_EQ(m.MarshalJSON().find("s3cr3t"), std::string::npos);
  EXPECT_EQ(m.MarshalJSON().find("pw"), std::string::npos);
}

TEST(ErrorField, IsNamedError) {
  // slog::Error makes a field here; the error type itself goes by Err in these tests.
  Field f = slog::Error(Plain("bad"));
  EXPECT_EQ(f.Name, "error");
  EXPECT_EQ(JSON(f.Value), "\"bad\"");
}

}  // namespace
}  // namespace jovix::slog
