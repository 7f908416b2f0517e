#include "service/cli/tablewriter/tablewriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/text/utf8.h"
#include "platform/time/time.h"
#include "tests/support/hostile_text.h"

namespace jovix::tablewriter {
namespace {

namespace json = platform::json;

// text padded with blanks to width runes.
std::string Pad(const std::string& text, size_t width) {
  // Widths count runes, not bytes: "é" is two bytes but takes one column.
  size_t runes = platform::text::RuneCount(text);
  // The sizes are unsigned, so without the test a text wider than width would wrap round to a huge
  // count.
  return text + std::string(width > runes ? width - runes : 0, ' ');
}

template <class T>
std::string Table(const std::vector<T>& rows) {
  std::ostringstream out;
  Error err =
      WriteTable(out, static_cast<int>(rows.size()), [&](int i) -> const T& { return rows[i]; });
  EXPECT_TRUE(err.ok());
  return out.str();
}

// As a cell the record shows what String() returns: "tag:latest" for the tag "latest".
struct Tag {
  std::string tag;
  std::string String() const { return "tag:" + tag; }
  static constexpr auto Describe() { return json::Fields(json::Field("Tag", "tag", &Tag::tag)); }
};

struct Image {
  std::string id;
  std::string repository;
  std::optional<Tag> default_tag;
  float cpu = 0;
  int64_t disk = 0;
  bool deprecated = false;
  platform::time::Time created;
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("ID", "id", &Image::id).Table("-"),
        json::Field("Repository", "repository", &Image::repository).Table("Repository"),
        json::Field("DefaultTag", "default_tag", &Image::default_tag).Table("DefaultTag"),
        json::Field("DefaultCPUCores", "cpu", &Image::cpu),
        json::Field("Disk", "disk", &Image::disk).Table("Disk"),
        json::Field("Deprecated", "deprecated", &Image::deprecated),
        json::Field("Created", "created", &Image::created).Table("Created"));
  }
};

TEST(TableWriterTest, AlignsEveryColumnIncludingTheLast) {
  Image a{"i1", "ubuntu", Tag{"latest"}, 1.5f, 10, false, {}};
  Image b{"i2", "registry.example/very/long/repository", std::nullopt, 1e6f, 2, true, {}};
  a.created = *platform::time::ParseRFC3339("2021-03-04T05:06:07.25+02:00");
  b.created = *platform::time::ParseRFC3339("2021-03-04T05:06:07Z");
  std::string got = Table(std::vector<Image>{a, b});

  const size_t w0 = 37 + 4, w1 = 10 + 4, w2 = 15 + 4, w3 = 4 + 4, w4 = 10 + 4;
  const std::string t1 = "2021-03-04 05:06:07.25 +0200 +0200", t2 = "2021-03-04 05:06:07 +0000 UTC";
  const size_t w5 = t1.size() + 4;
  std::string want = Pad("Repository", w0) + Pad("DefaultTag", w1) + Pad("DefaultCPUCores", w2) +
                     Pad("Disk", w3) + Pad("Deprecated", w4) + Pad("Created", w5) + "\n" +
                     Pad("ubuntu", w0) + Pad("tag:latest", w1) + Pad("1.5", w2) + Pad("10", w3) +
                     Pad("false", w4) + Pad(t1, w5) + "\n" +
                     Pad("registry.example/very/long/repository", w0) + Pad("<nil>", w1) +
                     Pad("1e+06", w2) + Pad("2", w3) + Pad("true", w4) + Pad(t2, w5) + "\n";
  EXPECT_EQ(got, want);
  EXPECT_EQ(StructFieldNames<Image>(),
            "Repository\tDefaultTag\tDefaultCPUCores\tDisk\tDeprecated\tCreated\t");
  EXPECT_EQ(StructFieldNames(&a), StructFieldNames<Image>());
  EXPECT_EQ(StructValues(a), "ubuntu\ttag:latest\t1.5\t10\tfalse\t" + t1 + "\t");
}

TEST(TableWriterTest, EmptyListWritesNothing) {
  EXPECT_EQ(Table(std::vector<Image>{}), "");
  std::ostringstream out;
  EXPECT_TRUE(WriteTable(out, -1, [](int) { return Image{}; }).ok());
  EXPECT_EQ(out.str(), "");
}

struct Hidden {
  std::string a, b;
  static constexpr auto Describe() {
    return json::Fields(json::Field("A", "a", &Hidden::a).Table("-"),
                        json::Field("B", "b", &Hidden::b).Table("-"));
  }
};

struct Blank {
  std::string a, b;
  static constexpr auto Describe() {
    return json::Fields(json::Field("A", "a", &Blank::a).Table(""),
                        json::Field("B", "b", &Blank::b).Table("B"));
  }
};

TEST(TableWriterTest, HiddenAndBlankHeaders) {
  // With every column hidden the header and both rows still write their line feeds, hence three.
  EXPECT_EQ(Table(std::vector<Hidden>{{"x", "y"}, {"z", "w"}}), "\n\n\n");
  // An empty annotation is a blank heading, not a missing one, which would show "A". The first
  // column is 1 + 4 = 5 wide, so five blanks stand before "B".
  EXPECT_EQ(Table(std::vector<Blank>{{"v", "é"}}), "     B    \nv    é    \n");
}

struct Config {
  std::string cluster;
  int replicas = 0;
  static constexpr auto Describe() {
    return json::Fields(json::Field("Cluster", "cluster", &Config::cluster).Table("Cluster"),
                        json::Field("Replicas", "replicas", &Config::replicas).Table("-"));
  }
};

struct Common {
  std::string id, name;
  static constexpr auto Describe() {
    return json::Fields(json::Field("ID", "id", &Common::id).Table("-"),
                        json::Field("Name", "name", &Common::name).Table("Name"));
  }
};

// common and config both insert their columns in the table, but in JSON just the embedded one goes
// inline; config keeps its key.
struct ProviderRow {
  Common common;
  std::optional<Config> config;
  std::string status;
  static constexpr auto Describe() {
    return json::Fields(json::Embed("Common", &ProviderRow::common).Table("_"),
                        json::Field("Config", "config", &ProviderRow::config).Table("_"),
                        json::Field("Status", "status", &ProviderRow::status));
  }
};

TEST(TableWriterTest, FlattenedRecordsInsertTheirColumns) {
  std::vector<ProviderRow> rows{{{"p1", "kube"}, Config{"east", 3}, "ready"},
                                {{"p2", "docker-host"}, std::nullopt, "off"}};
  EXPECT_EQ(StructFieldNames<ProviderRow>(), "Name\tCluster\tStatus\t");
  std::string want = Pad("Name", 15) + Pad("Cluster", 11) + Pad("Status", 10) + "\n" +
                     Pad("kube", 15) + Pad("east", 11) + Pad("ready", 10) + "\n" +
                     Pad("docker-host", 15) + Pad("", 11) + Pad("off", 10) + "\n";
  EXPECT_EQ(Table(rows), want);
  // The embedded record's keys stand inline in the JSON form.
  EXPECT_EQ(*json::Marshal(rows[1]),
            R"({"id":"p2","name":"docker-host","config":null,"status":"off"})");
}

TEST(TableWriterTest, PointerRecords) {
  Image img{"i", "r", std::nullopt, 0.5f, 1, false, {}};
  std::vector<const Image*> ptrs{&img, nullptr};
  std::ostringstream out;
  ASSERT_TRUE(WriteTable(out, 2, [&](int i) { return ptrs[i]; }).ok());
  std::string text = out.str();
  EXPECT_EQ(text.substr(0, text.find('\n')).rfind("Repository", 0), 0u);
  EXPECT_NE(text.find("0.5"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

struct Numbers {
  float f32 = 0;
  double f64 = 0;
  int64_t i = 0;
  static constexpr auto Describe() {
    return json::Fields(json::Field("F32", "f32", &Numbers::f32),
                        json::Field("F64", "f64", &Numbers::f64),
                        json::Field("I", "i", &Numbers::i));
  }
};

// Floats print the fewest digits that read back as the same value in their own width, so 0.1f is
// 0.1. 999999 and 0.0001 stay plain, while 1e6 and 0.00001 take an exponent.
TEST(TableWriterTest, NumbersInTheirShortestForm) {
  struct Case {
    Numbers in;
    const char* want;
  } cases[] = {
      {{0.1f, 0.1, -3}, "0.1\t0.1\t-3\t"},
      {{2, 0.5, 0}, "2\t0.5\t0\t"},
      {{123456, 999999, 1}, "123456\t999999\t1\t"},
      {{1e6f, 1e21, 1}, "1e+06\t1e+21\t1\t"},
      {{0.0001f, 0.00001, 1}, "0.0001\t1e-05\t1\t"},
      {{16777216.0f, 1.0 / 3, 1}, "1.6777216e+07\t0.3333333333333333\t1\t"},
  };
  for (const auto& c : cases) EXPECT_EQ(StructValues(c.in), c.want);
}

struct NamedRow {
  std::string name;
  std::string status;
  static constexpr auto Describe() {
    return json::Fields(json::Field("Name", "name", &NamedRow::name).Table("Name"),
                        json::Field("Status", "status", &NamedRow::status).Table("Status"));
  }
};

// Names a hostile deployment can give: the cells show their controls escaped,
// and the columns are as wide as the escaped text, so the table still lines up.
TEST(TableWriterTest, ControlCharactersInValuesAreEscapedAndAligned) {
  auto cases = tests_support::HostileTexts();
  cases.push_back({"tab\tnew\nline", "tab^Inew^Jline"});  // a cell is one line
  std::vector<NamedRow> rows;
  size_t width = std::string("Name").size();
  for (const auto& c : cases) {
    rows.push_back({c.raw, "ON"});
    width = std::max(width, c.shown.size());
  }
  std::string want = Pad("Name", width + 4) + Pad("Status", 10) + "\n";
  for (const auto& c : cases) want += Pad(c.shown, width + 4) + Pad("ON", 10) + "\n";
  EXPECT_EQ(Table(rows), want);
  EXPECT_EQ(StructValues(rows[0]), "^[[2J\tON\t");
}

TEST(TabWriterTest, ColumnBlocksAndRunes) {
  TabWriter tw;
  tw.Write("a\tbbb\tc\n");
  tw.Write("aaaa\tb\n");  // the trailing cell "b" is not aligned
  tw.Write("no tabs\n");  // ends the block
  tw.Write("x\ty\t\n");
  tw.Write("\xc3\xa9\xc3\xa9\tz\t\n");
  EXPECT_EQ(tw.Flush(),
            "a       bbb    c\n"
            "aaaa    b\n"
            "no tabs\n"
            "x     y    \n"
            "\xc3\xa9\xc3\xa9    z    \n");
  tw.Write("partial\tcell");
  EXPECT_EQ(tw.Flush(), "partial    cell");
  EXPECT_EQ(tw.Flush(), "");
}

}  // namespace
}  // namespace jovix::tablewriter
