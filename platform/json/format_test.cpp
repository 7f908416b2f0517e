#include "platform/json/format.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/json/millis.h"
#include "platform/time/time.h"

namespace jovix::platform::json {
namespace {

struct Detailed {
  std::string name;
  std::vector<int> ids;
  std::map<std::string, bool> flags;
  RawMessage raw;
  double ratio = 0;
  static constexpr auto Describe() {
    return Fields(Field("Name", "name", &Detailed::name), Field("IDs", "ids", &Detailed::ids),
                  Field("Flags", "flags", &Detailed::flags), Field("Raw", "raw", &Detailed::raw),
                  Field("Ratio", "ratio", &Detailed::ratio));
  }
};

TEST(JSONFormatTest, DefaultAndDetailedForms) {
  Detailed d{"n", {1, 2}, {{"b", true}, {"a", false}}, {"{}"}, 0.0001};
  EXPECT_EQ(FormatValue(d), "{n [1 2] map[a:false b:true] [123 125] 0.0001}");
  EXPECT_EQ(FormatDetailed(d),
            "{Name:n IDs:[1 2] Flags:map[a:false b:true] Raw:[123 125] Ratio:0.0001}");
  EXPECT_EQ(FormatValue(0.00001), "1e-05");
  EXPECT_EQ(FormatValue(std::optional<int>()), "<nil>");
}

struct Named {
  std::string n;
  std::string String() const { return "named " + n; }
};

// inner and absent are not listed in Describe, so the detailed form leaves them out; the test
// formats them directly.
struct Outer {
  Named inner;
  std::optional<Named> absent;
  std::optional<int> count;
  List<std::string> tags;
  time::Time at;
  MillisDuration span;
  static constexpr auto Describe() {
    return Fields(Field("Count", "count", &Outer::count), Field("Tags", "tags", &Outer::tags),
                  Field("At", "at", &Outer::at), Field("Span", "span", &Outer::span));
  }
};

TEST(JSONFormatTest, OwnTextFormsAndReferences) {
  // 90000000000 ns are 90 seconds, printed as 1m30s.
  Outer o{{"x"}, std::nullopt, 3, {}, time::Time(), {90000000000}};
  EXPECT_EQ(FormatValue(o.inner), "named x");
  EXPECT_EQ(FormatValue(o.absent), "<nil>");
  EXPECT_EQ(FormatDetailed(o), "{Count:3 Tags:[] At:0001-01-01 00:00:00 +0000 UTC Span:1m30s}");
  // The pointer branch tests for null before following it, so a null record prints as "<nil>".
  const Outer* none = nullptr;
  EXPECT_EQ(FormatValue(none), "<nil>");
  // 1e21f is not exactly 1e21, yet the shortest form for a float drops the extra digits.
  EXPECT_EQ(FormatValue(1e21f), "1e+21");
  EXPECT_EQ(FormatValue(123456.0), "123456");
}

}  // namespace
}  // namespace jovix::platform::json
