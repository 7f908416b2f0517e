/*
 * Drives MillisDuration through Marshal, FormatValue and Unmarshal, on its own and as a plain and
 * an optional member of a small record, covering rounding, refused forms and the int64 edge.
 */
#include "platform/json/millis.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/json/format.h"

namespace jovix::platform::json {
namespace {

struct Org {
  MillisDuration auto_off;
  std::optional<MillisDuration> maybe;
  static constexpr auto Describe() {
    return Fields(Field("AutoOff", "auto_off", &Org::auto_off),
                  Field("Maybe", "maybe", &Org::maybe));
  }
};

TEST(JSONMillisDurationTest, WritesTruncatedMilliseconds) {
  // 1500000 ns is 1.5 ms and writes as 1; the negative twin below gives -1, where rounding down
  // would give -2.
  EXPECT_EQ(*Marshal(Org{{1500000}, std::nullopt}), R"({"auto_off":1,"maybe":null})");
  EXPECT_EQ(*Marshal(Org{{-1500000}, MillisDuration{0}}), R"({"auto_off":-1,"maybe":0})");
  EXPECT_EQ(*Marshal(MillisDuration{999999}), "0");
  EXPECT_EQ(FormatValue(MillisDuration{2500000000}), "2.5s");
}

TEST(JSONMillisDurationTest, ReadsStrictIntegers) {
  Org o;
  ASSERT_TRUE(Unmarshal(R"({"auto_off":2500,"maybe":-7})", o).ok());
  EXPECT_EQ(o.auto_off.nanoseconds, 2500000000);
  EXPECT_EQ(o.maybe->nanoseconds, -7000000);
  // Reuses o, whose maybe holds -7 ms, so null has to clear a set value.
  ASSERT_TRUE(Unmarshal(R"({"maybe":null})", o).ok());
  EXPECT_FALSE(o.maybe);  // null leaves an optional span unset
  for (const char* bad : {R"({"auto_off":1.5})", R"({"auto_off":"15"})", R"({"auto_off":null})",
                          R"({"auto_off":1e3})", R"({"auto_off":-0.0})", R"({"auto_off":true})"}) {
    Org x;
    Error err = Unmarshal(bad, x);
    ASSERT_FALSE(err.ok()) << bad;
    EXPECT_NE(err.text().find(R"(field "auto_off")"), std::string::npos) << err.text();
  }
  Org big;
  // Times 1000000 this passes the int64 maximum of 9223372036854775807; one millisecond less,
  // tried below, still fits.
  Error err = Unmarshal(R"({"auto_off":9223372036855})", big);
  ASSERT_FALSE(err.ok());
  EXPECT_NE(err.text().find("out of range"), std::string::npos) << err.text();
  ASSERT_TRUE(Unmarshal(R"({"auto_off":9223372036854})", big).ok());
}

}  // namespace
}  // namespace jovix::platform::json
