#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/json/parse.h"
#include "platform/json/record.h"
#include "platform/json/value.h"
#include "platform/json/writer.h"

namespace jovix::platform::json {
namespace {

// ---- parser ----------------------------------------------------------------

TEST(JSONParseTest, ValuesAndSpans) {
  std::string text =
      R"( {"a": [1, -2.5e3, true, false, null], "b": "x\u00e9\ud83d\ude00", "c": {}} )";
  auto v = Parse(text);
  ASSERT_TRUE(v.ok()) << v.error().text();
  ASSERT_TRUE(v->is_object());
  ASSERT_EQ(v->members().size(), 3u);
  const Value* a = v->Find("a");
  ASSERT_TRUE(a && a->is_array());
  EXPECT_EQ(a->items()[1].text(), "-2.5e3");
  EXPECT_TRUE(a->items()[2].bool_value());
  EXPECT_TRUE(a->items()[4].is_null());
  EXPECT_EQ(text.substr(a->begin(), a->end() - a->begin()), "[1, -2.5e3, true, false, null]");
  EXPECT_EQ(v->Find("b")->text(), "x\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_TRUE(v->Find("c")->is_object());
  EXPECT_EQ(v->begin(), 1u);
}

TEST(JSONParseTest, StringRepairs) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {R"("\ud800")", "\xef\xbf\xbd"},    // lone high half
      {R"("\udc00x")", "\xef\xbf\xbdx"},  // lone low half
      {R"("\ud800\u0041")",
       "\xef\xbf\xbd"
       "A"},  // high half then no low half
      {"\"a\xff"
       "b\"",
       "a\xef\xbf\xbd"
       "b"},                                                         // invalid byte
      {"\"\xed\xa0\x80\"", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // encoded surrogate
      {R"("\/\b\f\n\r\t\"\\")", "/\b\f\n\r\t\"\\"},
  };
  for (const auto& c : cases) {
    auto v = Parse(c.in);
    ASSERT_TRUE(v.ok()) << c.in << ": " << v.error().text();
    EXPECT_EQ(v->text(), c.want) << c.in;
  }
}

TEST(JSONParseTest, RejectsInvalidWithOffset) {
  struct Case {
    const char* in;
    const char* want;  // substring of the error
  };
  const Case cases[] = {
      {"", "unexpected end of JSON input"},
      {"   ", "unexpected end of JSON input"},
      {"{", "unexpected end of JSON input"},
      {"[1,", "unexpected end of JSON input"},
      {"\"abc", "unexpected end of JSON input"},
      {"x", "invalid character 'x' looking for beginning of value (at offset 0)"},
      {"[1 2]", "invalid character '2' after array element (at offset 3)"},
      {"{\"a\" 1}", "after object key"},
      {"{\"a\":1 \"b\":2}", "after object key:value pair"},
      {"{1:2}", "looking for beginning of object key string"},
      {"[01]", "after array element"},
      {"-", "unexpected end"},
      {"-a", "in numeric literal"},
      {"1.", "unexpected end"},
      {"1.e5", "after decimal point"},
      {"1e+", "unexpected end"},
      {"tru", "unexpected end"},
      {"trux", "in literal true"},
      {"\"a\nb\"", "invalid character '\\n' in string literal"},
      {"\"\\x\"", "in string escape code"},
      {"\"\\u12g4\"", "in \\u hexadecimal character escape"},
      {"1 2", "after top-level value (at offset 2)"},
      {"[1,]", "looking for beginning of value"},
      {"{\"a\":1,}", "looking for beginning of object key string"},
  };
  for (const auto& c : cases) {
    auto v = Parse(c.in);
    ASSERT_FALSE(v.ok()) << c.in;
    EXPECT_NE(v.error().text().find(c.want), std::string::npos)
        << c.in << " -> " << v.error().text();
  }
}

TEST(JSONParseTest, DepthLimit) {
  // Nesting of exactly kMaxDepth is accepted, one level more is refused. Both texts are balanced,
  // so depth is the sole difference.
  std::string ok(kMaxDepth, '['), deep(kMaxDepth + 1, '[');
  ok += std::string(kMaxDepth, ']');
  deep += std::string(kMaxDepth + 1, ']');
  EXPECT_TRUE(Parse(ok).ok());
  auto v = Parse(deep);
  ASSERT_FALSE(v.ok());
  EXPECT_NE(v.error().text().find("exceeded max depth"), std::string::npos);
  // Far deeper input fails the same way without exhausting the stack.
  std::string huge(1 << 20, '[');
  EXPECT_FALSE(Parse(huge).ok());
}

TEST(JSONParseTest, FirstValueLeavesTheRest) {
  auto first = ParseFirst(" {\"a\":1} {\"b\":2}");
  ASSERT_TRUE(first.ok());
  // One leading blank plus the seven bytes of {"a":1}. The blank before the second object is not
  // counted.
  EXPECT_EQ(first->consumed, 8u);
  EXPECT_TRUE(first->value.Find("a"));
  // The number ends at the first byte that cannot continue it, and the rest is left for the
  // caller.
  auto num = ParseFirst("123abc");
  ASSERT_TRUE(num.ok());
  EXPECT_EQ(num->value.text(), "123");
  EXPECT_EQ(num->consumed, 3u);
  // Blank input and input cut inside a value give two different errors, which lets a stream reader
  // tell a normal end from a truncated one.
  EXPECT_TRUE(ParseFirst(" \n").error().same(EndOfInput()));
  EXPECT_TRUE(ParseFirst("{\"a\":").error().same(UnexpectedEnd()));
  EXPECT_EQ(ParseFirst("{\"a\":").error().text(), "unexpected EOF");
  EXPECT_FALSE(ParseFirst("}").ok());
}

TEST(JSONParseTest, ScanReportsEachTokenWithItsRole) {
  auto scan = [](std::string_view text, std::string* out) {
    static const char* names[] = {"P", "K", "S", "N", "L"};
    return Scan(text, [&](Token k, std::string_view tok) {
      *out += names[static_cast<int>(k)];
      *out += "(" + std::string(tok) + ")";
    });
  };
  std::string got;
  ASSERT_TRUE(scan(" {\"k\" : [\"v\", -0.5e+2, false, {\"\":[]}]} ", &got).ok());
  EXPECT_EQ(got,
            "P({)K(\"k\")P(:)P([)S(\"v\")P(,)N(-0.5e+2)P(,)L(false)P(,)P({)K(\"\")P(:)P([)P(])P(})"
            "P(])P(})");
  // Faults are the parser's own, after the tokens that came before them.
  for (std::string_view bad : {"[1,]", "{\"a\" 1}", "[1] 2", "\"\\x\"", "[tru"}) {
    std::string seen;
    Error err = scan(bad, &seen);
    ASSERT_FALSE(err.ok()) << bad;
    EXPECT_EQ(err.text(), Parse(bad).error().text()) << bad;
    if (bad[0] == '[') {
      EXPECT_EQ(seen.rfind("P([)", 0), 0u) << bad;
    }
  }
}

TEST(JSONParseTest, SurvivesArbitraryInput) {
  const std::string seeds[] = {
      R"({"a":[1,2,{"b":"c\u00e9"}],"d":-1.5e-3,"e":null,"f":true})",
      R"(["\ud83d\ude00",{"":{}},[[[]]],0,"\\\"",1E+2])",
  };
  // The fixed seed makes the random edits the same on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  for (const auto& seed : seeds) {
    // Tries every prefix from the empty text to the full seed. The results are ignored; the calls
    // just have to return.
    for (size_t cut = 0; cut <= seed.size(); ++cut) {
      (void)Parse(seed.substr(0, cut));
      (void)ParseFirst(seed.substr(0, cut));
    }
    for (int round = 0; round < 3000; ++round) {
      std::string s = seed;
      int edits = 1 + static_cast<int>(rng() % 4);
      // Overwrites one to four bytes with random values. Starting from valid JSON gets deeper into
      // the parser than pure noise would.
      for (int i = 0; i < edits; ++i) s[rng() % s.size()] = static_cast<char>(rng() % 256);
      auto v = Parse(s);
      if (v.ok()) {
        // Whatever parses writes back as valid JSON.
        Writer w;
        w.Write(*v);
        auto out = w.Take();
        ASSERT_TRUE(out.ok());
        EXPECT_TRUE(Valid(*out)) << *out;
      }
    }
  }
  std::string noise;
  // The literal has 17 characters, so the index reaches each of them but not the terminating zero.
  // Bytes that occur in JSON make near-valid sequences more likely.
  for (int i = 0; i < 20000; ++i) noise += "{[\"]}:,0-eE.tfn\\u"[rng() % 17];
  (void)Parse(noise);
}

// ---- writer ----------------------------------------------------------------

TEST(JSONWriterTest, StringEscapes) {
  struct Case {
    std::string in;
    const char* want;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"<a href=\"x\">&</a>", R"("\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e")"},
      {"\n\r\t", R"("\n\r\t")"},
      {"\b\f", R"("\u0008\u000c")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"\\ \"", R"("\\ \"")"},
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
      {"a\xff"
       "b\xc3",
       R"("a\ufffdb\ufffd")"},
      {"\xc3\xa9\xf0\x9f\x98\x80", "\"\xc3\xa9\xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendString(out, c.in);
    EXPECT_EQ(out, c.want);
  }
}

TEST(JSONWriterTest, HTMLEscapesLeftWhenAsked) {
  struct Case {
    std::string in;
    const char* want;
  };
  // Turning HTML escaping off affects <, > and &. Control bytes, line separators and invalid bytes
  // are still escaped. The last input holds a real backslash, which is doubled, so it does not
  // turn into an escape for <.
  const Case cases[] = {
      {"<a href=\"x\">&</a>", R"("<a href=\"x\">&</a>")"},
      {"\x01\n", R"("\u0001\n")"},
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
      {"a\xff<", R"("a\ufffd<")"},
      {"\\u003c", R"("\\u003c")"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendString(out, c.in, false);
    EXPECT_EQ(out, c.want) << c.in;
  }

  // Keys, texts and raw JSON alike; an escape already in raw JSON stays.
  for (bool escape : {true, false}) {
    Writer w(WriteOptions{.escape_html = escape});
    w.BeginObject();
    w.Key("a&b");
    w.String("<x>");
    w.Key("raw");
    w.Raw(" [\"<\", \"\\u003e\", \"\xe2\x80\xa8\"] ");
    w.EndObject();
    auto out = w.Take();
    ASSERT_TRUE(out.ok()) << out.error().text();
    EXPECT_EQ(*out, escape ? R"({"a\u0026b":"\u003cx\u003e","raw":["\u003c","\u003e","\u2028"]})"
                           : R"({"a&b":"<x>","raw":["<","\u003e","\u2028"]})");
  }
  EXPECT_EQ(*Compact(R"({ "k" : "&" })", false), R"({"k":"&"})");

  std::map<std::string, std::string> m{{"<k>", "v&"}};
  // Map keys are escaped like values.
  EXPECT_EQ(*Marshal(m), R"({"\u003ck\u003e":"v\u0026"})");
  EXPECT_EQ(*Marshal(m, WriteOptions{.escape_html = false}), R"({"<k>":"v&"})");
}

TEST(JSONWriterTest, Floats) {
  struct F32 {
    float v;
    const char* want;
  };
  const F32 f32[] = {
      {0.1f, "0.1"},
      {1.5f, "1.5"},
      {2, "2"},
      {1e6f, "1000000"},
      {1e20f, "100000000000000000000"},
      {1e21f, "1e+21"},
      {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},
      {-1.5e-7f, "-1.5e-7"},
      {0, "0"},
      {-0.0f, "-0"},
      {3.4028235e38f, "3.4028235e+38"},
      {16777216.0f, "16777216"},
      {0.3f, "0.3"},
  };
  for (const auto& c : f32) EXPECT_EQ(FormatJSONFloat(c.v), c.want) << c.want;
  struct F64 {
    double v;
    const char* want;
  };
  const F64 f64[] = {
      {0.1, "0.1"},       {1e21, "1e+21"},
      {1e-7, "1e-7"},     {123456789.125, "123456789.125"},
      {1e-300, "1e-300"}, {0.30000000000000004, "0.30000000000000004"},
      {1e100, "1e+100"},
  };
  for (const auto& c : f64) EXPECT_EQ(FormatJSONFloat(c.v), c.want) << c.want;

  Writer w;
  w.Float64(std::nan(""));
  EXPECT_FALSE(w.Take().ok());
  Writer w2;
  w2.Float32(std::numeric_limits<float>::infinity());
  EXPECT_NE(w2.Take().error().text().find("+Inf"), std::string::npos);
}

TEST(JSONWriterTest, StructureRawAndIndent) {
  Writer w;
  w.BeginObject();
  w.Key("a");
  w.BeginArray();
  w.Int(1);
  w.Null();
  w.BeginObject();
  w.EndObject();
  w.BeginArray();
  w.EndArray();
  w.EndArray();
  w.Key("raw");
  w.Raw(" { \"x\" : [ 1 , \"<\u2028>\" ] } ");
  w.Key("empty_raw");
  w.Raw("");
  w.Key("b&");
  w.Bool(false);
  w.EndObject();
  auto out = w.Take();
  ASSERT_TRUE(out.ok()) << out.error().text();
  EXPECT_EQ(
      *out,
      R"({"a":[1,null,{},[]],"raw":{"x":[1,"\u003c\u2028\u003e"]},"empty_raw":null,"b\u0026":false})");
  EXPECT_EQ(Indent(*out),
            "{\n\t\"a\": [\n\t\t1,\n\t\tnull,\n\t\t{},\n\t\t[]\n\t],\n\t\"raw\": {\n\t\t\"x\": "
            "[\n\t\t\t1,\n"
            "\t\t\t\"\\u003c\\u2028\\u003e\"\n\t\t]\n\t},\n\t\"empty_raw\": null,\n\t\"b\\u0026\": "
            "false\n}");
  EXPECT_EQ(Indent("[]"), "[]");
  EXPECT_EQ(Indent(R"(["a,b:{","\"]"])"), "[\n\t\"a,b:{\",\n\t\"\\\"]\"\n]");

  Writer bad;
  bad.Raw("{\"unterminated\":");
  EXPECT_FALSE(bad.Take().ok());
  Writer badnum;
  badnum.Number("1.");
  EXPECT_FALSE(badnum.Take().ok());
}

TEST(JSONValueTest, BuildAndWrite) {
  Value doc = Value::Object();
  doc.Set("type", "candidate");
  doc.Set("n", 3);
  doc.Set("f", Value::Float(0.5));
  // Set returns a reference to the stored value, so the two Append calls fill the list inside doc.
  Value& list = doc.Set("list", Value::Array());
  list.Append(nullptr);
  list.Append(true);
  // Replacing a member keeps its position, so "type" still comes first in the output.
  doc.Set("type", "offer");  // replaced in place
  Writer w;
  w.Write(doc);
  EXPECT_EQ(*w.Take(), R"({"type":"offer","n":3,"f":0.5,"list":[null,true]})");
  auto back = Parse(R"({"type":"offer","n":3,"f":0.5,"list":[null,true]})");
  EXPECT_TRUE(*back == doc);
  // Building a value from NaN gives null, whereas Writer::Float64 fails on it.
  EXPECT_TRUE(Value::Float(NAN).is_null());
}

// ---- records ---------------------------------------------------------------

struct Millis {
  // Nanoseconds in memory, whole milliseconds in JSON.
  int64_t ns = 0;
  bool operator==(const Millis&) const = default;
};

}  // namespace

// A specialization has to stand in a namespace that encloses the template's own, so the unnamed
// namespace is closed before it and opened again after it.
template <>
struct Codec<Millis> {
  static std::string_view Name() { return "Duration"; }
  // Integer division cuts towards zero: 1500000 ns writes as 1 and -1500000 ns as -1.
  static void Write(Writer& w, const Millis& d) { w.Int(d.ns / 1000000); }
  // Decides whether a field marked OmitEmpty is left out.
  static bool Empty(const Millis& d) { return d.ns == 0; }
  static Error Read(const Value& v, Millis& d, DecodeContext& ctx) {
    auto ms = StrictInteger(v);
    // Strings, fractions, exponent forms such as 1e3, and null all end here, as the wrong-kinds
    // test below expects.
    if (!ms) return TypeError(v, Name(), ctx);
    d.ns = *ms * 1000000;
    return {};
  }
};

namespace {

struct Stat {
  time::Time time;
  std::string container_status;
  float cpu_usage = 0;
  static constexpr auto Describe() {
    return Fields(Field("Time", "time", &Stat::time),
                  Field("ContainerStatus", "container_status", &Stat::container_status),
                  Field("CPUUsage", "cpu_usage", &Stat::cpu_usage));
  }
};

struct Message {
  std::string text;
  bool required = false;
  Millis auto_off;
  static constexpr auto Describe() {
    return Fields(Field("Text", "text", &Message::text),
                  Field("Required", "required", &Message::required),
                  Field("AutoOff", "auto_off_threshold", &Message::auto_off));
  }
};

// Brings together the kinds a record can hold: texts, numbers, a nested record, a list of records,
// times, a custom codec, raw JSON, an optional and a map.
struct Workspace {
  std::string id;
  std::string name;
  float cpu_cores = 0;
  int64_t disk_gb = 0;
  double ratio = 0;
  bool updating = false;
  Stat latest_stat;
  List<Message> rebuild_messages;
  time::Time created_at;
  Millis auto_off_threshold;
  RawMessage config;
  std::optional<std::string> template_id;
  std::map<std::string, std::string> labels;
  static constexpr auto Describe() {
    return Fields(Field("ID", "id", &Workspace::id), Field("Name", "name", &Workspace::name),
                  Field("CPUCores", "cpu_cores", &Workspace::cpu_cores),
                  Field("DiskGB", "disk_gb", &Workspace::disk_gb),
                  Field("Ratio", "ratio", &Workspace::ratio),
                  Field("Updating", "updating", &Workspace::updating),
                  Field("LatestStat", "latest_stat", &Workspace::latest_stat),
                  Field("RebuildMessages", "rebuild_messages", &Workspace::rebuild_messages),
                  Field("CreatedAt", "created_at", &Workspace::created_at),
                  Field("AutoOffThreshold", "auto_off_threshold", &Workspace::auto_off_threshold),
                  Field("Config", "config", &Workspace::config),
                  Field("TemplateID", "template_id", &Workspace::template_id),
                  Field("Labels", "labels", &Workspace::labels));
  }
};

TEST(JSONRecordTest, WritesEveryKindInFieldOrder) {
  Workspace ws;
  ws.id = "w1";
  ws.name = "<dev>";
  ws.cpu_cores = 0.1f;
  ws.disk_gb = 10;
  ws.ratio = 1e-7;
  ws.latest_stat.container_status = "ON";
  ws.created_at = *time::ParseRFC3339("2021-03-04T05:06:07.5+02:00");
  ws.auto_off_threshold.ns = 1500000;
  ws.config.text = "{ \"a\" : 1 }";
  ws.labels = {{"b", "2"}, {"a", "1"}, {"B", "0"}};
  auto out = Marshal(ws);
  ASSERT_TRUE(out.ok()) << out.error().text();
  EXPECT_EQ(
      *out,
      R"({"id":"w1","name":"\u003cdev\u003e","cpu_cores":0.1,"disk_gb":10,"ratio":1e-7,)"
      R"("updating":false,"latest_stat":{"time":"0001-01-01T00:00:00Z","container_status":"ON",)"
      R"("cpu_usage":0},"rebuild_messages":null,"created_at":"2021-03-04T05:06:07.5+02:00",)"
      R"("auto_off_threshold":1,"config":{"a":1},"template_id":null,"labels":{"B":"0","a":"1","b":"2"}})");

  ws.rebuild_messages = List<Message>::Empty();
  EXPECT_NE(Marshal(ws)->find(R"("rebuild_messages":[])"), std::string::npos);
  ws.rebuild_messages.push_back({"x", true, {-1500000}});
  EXPECT_NE(Marshal(ws)->find(
                R"("rebuild_messages":[{"text":"x","required":true,"auto_off_threshold":-1}])"),
            std::string::npos);
  ws.template_id = "";
  EXPECT_NE(Marshal(ws)->find(R"("template_id":"")"), std::string::npos);
}

TEST(JSONRecordTest, ReadsAndRoundTrips) {
  const std::string body =
      R"({"id":"w1","NAME":"dev","Name":"exact-wins-over-fold","cpu_cores":0.1,"disk_gb":-3,)"
      R"("ratio":1e-7,"updating":true,"latest_stat":{"container_status":"ON","cpu_usage":12.5},)"
      R"("rebuild_messages":[{"text":"t","required":true,"auto_off_threshold":2500}],)"
      R"("created_at":"2021-03-04T05:06:07.120+02:00","auto_off_threshold":60000,)"
      R"("config":{ "nested" : [1, "<"] },"template_id":"tpl","labels":{"k":"v"},"unknown":{"x":[1]}})";
  Workspace ws;
  Error err = Unmarshal(body, ws);
  ASSERT_TRUE(err.ok()) << err.text();
  EXPECT_EQ(ws.name, "exact-wins-over-fold");
  EXPECT_EQ(ws.cpu_cores, 0.1f);
  EXPECT_EQ(ws.disk_gb, -3);
  EXPECT_TRUE(ws.updating);
  EXPECT_EQ(ws.latest_stat.cpu_usage, 12.5f);
  ASSERT_EQ(ws.rebuild_messages.size(), 1u);
  EXPECT_EQ(ws.rebuild_messages[0].auto_off.ns, 2500000000);
  EXPECT_EQ(ws.created_at.FormatRFC3339(), "2021-03-04T05:06:07.12+02:00");
  EXPECT_EQ(ws.auto_off_threshold.ns, 60000000000);
  EXPECT_EQ(ws.config.text, R"({ "nested" : [1, "<"] })");  // byte for byte
  EXPECT_EQ(ws.template_id, "tpl");
  EXPECT_EQ(ws.labels.at("k"), "v");

  auto again = Marshal(ws);
  ASSERT_TRUE(again.ok());
  Workspace round;
  ASSERT_TRUE(Unmarshal(*again, round).ok());
  EXPECT_EQ(*Marshal(round), *again);
  EXPECT_NE(again->find(R"("config":{"nested":[1,"\u003c"]})"), std::string::npos);

  Workspace folded;
  ASSERT_TRUE(Unmarshal(R"({"NAME":"dev","Cpu_Cores":2})", folded).ok());
  EXPECT_EQ(folded.name, "dev");
  EXPECT_EQ(folded.cpu_cores, 2.0f);
}

TEST(JSONRecordTest, MembersInAnyOrderFindTheirFields) {
  const char* bodies[] = {
      R"({"id":"w","name":"n","disk_gb":3,"updating":true,"labels":{"a":"b"}})",
      R"({"labels":{"a":"b"},"updating":true,"disk_gb":3,"name":"n","id":"w"})",
      R"({"name":"x","disk_gb":3,"x":{"id":"no"},"ID":"w","updating":true,"Labels":{"a":"b"},)"
      R"("name":"n"})",
      R"({"updating":false,"id":"v","updating":true,"disk_gb":1,"name":"n","id":"w","disk_gb":3,)"
      R"("labels":{"a":"b"}})",
      // Keys that begin like the next field's, or hold it and more, are not it.
      R"({"i":"no","idx":"no","id" : "w","nam":"x","names":"x","name ":"x","name":"n",)"
      R"("disk_gb":3,"updating":true,"labels":{"a":"b"}})",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    Workspace ws;
    Error err = Unmarshal(body, ws);
    ASSERT_TRUE(err.ok()) << err.text();
    EXPECT_EQ(ws.id, "w");
    EXPECT_EQ(ws.name, "n");
    EXPECT_EQ(ws.disk_gb, 3);
    EXPECT_TRUE(ws.updating);
    EXPECT_EQ(ws.labels, (std::map<std::string, std::string>{{"a", "b"}}));
  }
}

TEST(JSONRecordTest, NullAndMissingLeaveFieldsEmpty) {
  Workspace ws;
  ws.template_id.emplace("set");
  ws.rebuild_messages = List<Message>::Empty();
  ws.name = "keep";
  ws.disk_gb = 7;
  ASSERT_TRUE(
      Unmarshal(
          R"({"template_id":null,"rebuild_messages":null,"name":null,"disk_gb":null,"created_at":null,"latest_stat":null,"config":null})",
          ws)
          .ok());
  EXPECT_FALSE(ws.template_id);
  EXPECT_TRUE(ws.rebuild_messages.is_null());
  EXPECT_EQ(ws.name, "keep");
  EXPECT_EQ(ws.disk_gb, 7);
  EXPECT_TRUE(ws.created_at.IsZero());
  EXPECT_EQ(ws.config.text, "null");
  Workspace fresh;
  ASSERT_TRUE(Unmarshal("{}", fresh).ok());
  EXPECT_TRUE(fresh.rebuild_messages.is_null());
  ASSERT_TRUE(Unmarshal(R"({"rebuild_messages":[]})", fresh).ok());
  EXPECT_FALSE(fresh.rebuild_messages.is_null());
  EXPECT_NE(Marshal(fresh)->find(R"("rebuild_messages":[])"), std::string::npos);
}

TEST(JSONRecordTest, WrongKindsFailTheWholeDecode) {
  struct Case {
    const char* body;
    const char* want;
  };
  const Case cases[] = {
      {R"({"name":5})", R"(cannot decode number 5 into field "name" of type string)"},
      {R"({"disk_gb":"5"})", R"(cannot decode string into field "disk_gb" of type int64)"},
      {R"({"disk_gb":1.5})", R"(cannot decode number 1.5 into field "disk_gb" of type int64)"},
      {R"({"disk_gb":1e3})", "of type int64"},
      {R"({"disk_gb":99999999999999999999})", "of type int64"},
      {R"({"cpu_cores":1e39})",
       R"(cannot decode number 1e39 into field "cpu_cores" of type float32)"},
      {R"({"updating":"true"})", "of type bool"},
      {R"({"latest_stat":[]})", R"(cannot decode array into field "latest_stat" of type Stat)"},
      {R"({"latest_stat":{"cpu_usage":"x"}})", R"(field "latest_stat.cpu_usage" of type float32)"},
      {R"({"rebuild_messages":{}})", "of type list"},
      {R"({"rebuild_messages":[{"required":1}]})", R"(field "rebuild_messages[0].required")"},
      {R"({"created_at":"yesterday"})", R"(field "created_at": parsing time "yesterday")"},
      {R"({"created_at":5})", "of type time"},
      {R"({"auto_off_threshold":1.5})", "of type Duration"},
      {R"({"auto_off_threshold":"15"})", "of type Duration"},
      {R"({"auto_off_threshold":null})",
       R"(cannot decode null into field "auto_off_threshold" of type Duration)"},
      {R"({"auto_off_threshold":1e3})", "of type Duration"},
      {R"({"labels":{"a":1}})", R"(field "labels.a" of type string)"},
      {R"([])", "cannot decode array into value of type Workspace"},
  };
  for (const auto& c : cases) {
    Workspace ws;
    Error err = Unmarshal(c.body, ws);
    ASSERT_FALSE(err.ok()) << c.body;
    EXPECT_NE(err.text().find(c.want), std::string::npos) << c.body << " -> " << err.text();
  }
  Workspace ws;
  EXPECT_TRUE(
      Unmarshal(R"({"cpu_cores":1e-50,"ratio":-1e-400})", ws).ok());  // underflow reads as zero
  EXPECT_EQ(ws.cpu_cores, 0.0f);
}

// Both fields are omitted when empty, so a Settings without content adds nothing to the object it
// is embedded in.
struct Settings {
  std::string old_password;
  std::string password;
  static constexpr auto Describe() {
    return Fields(Field("OldPassword", "old_password", &Settings::old_password).OmitEmpty(),
                  Field("Password", "password", &Settings::password).OmitEmpty());
  }
};

struct User {
  std::string id;
  std::string email;
  static constexpr auto Describe() {
    return Fields(Field("ID", "id", &User::id), Field("Email", "email", &User::email));
  }
};

// Mixes the omission rules. An optional with OmitEmpty is dropped when unset, but a set false is
// written. name lacks OmitEmpty and writes null when unset. local is neither written nor read.
struct UpdateReq {
  std::optional<Settings> settings;
  std::optional<bool> revoked;
  List<std::string> roles;
  std::optional<std::string> name;
  Millis auto_off;
  int gpus = 0;
  std::string local;
  static constexpr auto Describe() {
    // Embed places the keys of Settings directly in the outer object, without a "settings" key
    // around them.
    return Fields(Embed("Settings", &UpdateReq::settings),
                  Field("Revoked", "revoked", &UpdateReq::revoked).OmitEmpty(),
                  Field("Roles", "roles", &UpdateReq::roles).OmitEmpty(),
                  Field("Name", "name", &UpdateReq::name),
                  Field("AutoOff", "auto_off", &UpdateReq::auto_off).OmitEmpty(),
                  Field("GPUs", "gpus", &UpdateReq::gpus).OmitEmpty(),
                  Field("Local", "local", &UpdateReq::local).NoJSON());
  }
};

struct Member {
  User user;
  List<std::string> organization_roles;
  static constexpr auto Describe() {
    return Fields(Embed("User", &Member::user),
                  Field("OrganizationRoles", "organization_roles", &Member::organization_roles));
  }
};

TEST(JSONRecordTest, OmitRulesAndEmbedding) {
  UpdateReq req;
  req.local = "not sent";
  EXPECT_EQ(*Marshal(req), R"({"name":null})");
  req.settings.emplace();
  req.revoked = false;  // set, so written although false
  req.roles = List<std::string>::Empty();
  req.gpus = 2;
  EXPECT_EQ(*Marshal(req), R"({"revoked":false,"name":null,"gpus":2})");
  req.settings->password = "p";
  req.roles.push_back("admin");
  req.auto_off.ns = 3000000;
  EXPECT_EQ(
      *Marshal(req),
      R"({"password":"p","revoked":false,"roles":["admin"],"name":null,"auto_off":3,"gpus":2})");

  UpdateReq in;
  ASSERT_TRUE(Unmarshal(R"({"name":"n","local":"ignored"})", in).ok());
  EXPECT_FALSE(in.settings);  // none of its keys came
  EXPECT_EQ(in.local, "");
  ASSERT_TRUE(Unmarshal(R"({"Old_Password":"o"})", in).ok());
  ASSERT_TRUE(in.settings);
  EXPECT_EQ(in.settings->old_password, "o");

  Member m;
  ASSERT_TRUE(Unmarshal(R"({"id":"u1","email":"a@b","organization_roles":["x"]})", m).ok());
  EXPECT_EQ(m.user.email, "a@b");
  EXPECT_EQ(*Marshal(m), R"({"id":"u1","email":"a@b","organization_roles":["x"]})");
}

TEST(JSONRecordTest, ListsOfOptionalElementsAndTopLevelForms) {
  List<std::optional<User>> refs;
  ASSERT_TRUE(Unmarshal(R"([{"id":"a"},null,{"id":"b"}])", refs).ok());
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_FALSE(refs[1]);
  EXPECT_EQ(refs[2]->id, "b");
  EXPECT_EQ(*Marshal(refs), R"([{"id":"a","email":""},null,{"id":"b","email":""}])");
  EXPECT_EQ(*Marshal(List<User>()), "null");
  EXPECT_EQ(*Marshal(std::vector<User>()), "[]");
  EXPECT_EQ(*MarshalIndent(std::vector<User>()), "[]");
  EXPECT_EQ(*MarshalIndent(std::vector<User>{{"a", "e"}}),
            "[\n\t{\n\t\t\"id\": \"a\",\n\t\t\"email\": \"e\"\n\t}\n]");

  std::vector<User> users;
  auto used = DecodeFirst(R"([{"id":"x"}] trailing garbage)", users);
  ASSERT_TRUE(used.ok());
  EXPECT_EQ(*used, 12u);
  EXPECT_EQ(users[0].id, "x");
  EXPECT_FALSE(Unmarshal(R"([{"id":"x"}] trailing)", users).ok());

  Value v = *Parse(R"({"id":"v","extra":{"deep":[1]}})");
  User u;
  ASSERT_TRUE(FromValue(v, u).ok());
  EXPECT_EQ(u.id, "v");
  struct Holder {
    RawMessage raw;
    static constexpr auto Describe() { return Fields(Field("Raw", "raw", &Holder::raw)); }
  } h;
  ASSERT_TRUE(FromValue(*Parse(R"({"raw": {"a" : [1, 2]}})"), h).ok());
  EXPECT_EQ(h.raw.text, R"({"a":[1,2]})");  // re-encoded: no source text here
  EXPECT_FALSE(Marshal(Holder{{"{bad"}}).ok());

  time::Time far = time::Time::FromCivil(10000, 1, 1, 0, 0, 0, 0, 0, "UTC");
  EXPECT_FALSE(Marshal(far).ok());
}

}  // namespace
}  // namespace jovix::platform::json
