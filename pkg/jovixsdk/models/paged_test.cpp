// The paged list bodies: both halves read from one answer, written back as one
// object with "data" twice, and the failures of either half.
#include "pkg/jovixsdk/models/paged.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>

#include "platform/json/format.h"

namespace jovix::models {
namespace {

// Pairs a body with the record type of its typed list, because a typed test takes a single type
// parameter.
template <class Body, class Item>
struct Kind {
  using B = Body;
  using I = Item;
};

template <class K>
class PagedBodyTest : public testing::Test {};

using Kinds = testing::Types<Kind<GetImageWorkspacesOKBody, Workspace>,
                             Kind<GetWorkspacesOKBody, Workspace>, Kind<ListUsersOKBody, User>>;
TYPED_TEST_SUITE(PagedBodyTest, Kinds);

// One item in its written form, for either item record.
template <class Item>
std::string ItemJSON() {
  if constexpr (std::is_same_v<Item, User>) {
    return R"({"email":"a@example.com","id":"u1","roles":["member"]})";
  } else {
    // Besides id and name these are keys a Workspace writes as null when unset. They stand in
    // written order, so the item can be compared byte for byte after a round trip.
    return R"({"features":null,"id":"w1","name":"dev","rebuild_messages":null,"resource_pool_id":null})";
  }
}

TYPED_TEST(PagedBodyTest, AnswerIsReadIntoBothHalvesAndWrittenWithDataTwice) {
  using Body = typename TypeParam::B;
  const std::string item = ItemJSON<typename TypeParam::I>();
  const std::string in =
      R"({"data":[)" + item + R"(],"pager":{"cursor":{"after":"c2"},"next":"/next","total":3}})";

  Body body;
  ASSERT_TRUE(body.UnmarshalJSON(in).ok());
  ASSERT_TRUE(body.paged_response.data.is_array());
  ASSERT_EQ(body.paged_response.data.items().size(), 1u);
  EXPECT_TRUE(body.paged_response.data.items()[0].is_object());
  ASSERT_TRUE(body.paged_response.pager.has_value());
  EXPECT_EQ(body.paged_response.pager->total, 3);
  EXPECT_EQ(body.paged_response.pager->next, "/next");
  ASSERT_TRUE(body.paged_response.pager->cursor.has_value());
  EXPECT_EQ(body.paged_response.pager->cursor->after, "c2");
  ASSERT_EQ(body.all_of1.data.size(), 1u);
  ASSERT_TRUE(body.all_of1.data[0].has_value());
  constexpr bool kUsers = std::is_same_v<typename TypeParam::I, User>;
  EXPECT_EQ(body.all_of1.data[0]->id, kUsers ? "u1" : "w1");

  auto out = body.MarshalJSON();
  ASSERT_TRUE(out.ok()) << out.error().text();
  EXPECT_EQ(*out, R"({"data":[)" + item +
                      R"(],"pager":{"cursor":{"after":"c2"},"next":"/next","total":3},)" +
                      R"("data":[)" + item + "]}");
  EXPECT_EQ(*json::Marshal(body), *out);
}

TYPED_TEST(PagedBodyTest, FreshBodiesWriteOnlyTheTypedData) {
  using Body = typename TypeParam::B;
  Body empty;
  // The untyped half leaves out its null data and unset pager, while the typed field has no
  // OmitEmpty, so one "data" remains.
  EXPECT_EQ(*json::Marshal(empty), R"({"data":null})");

  Body one;
  // Only the typed half is filled. Nothing copies the items into the untyped half, so "data" is
  // written once.
  one.all_of1.data = {typename TypeParam::I{}};
  one.all_of1.data[0]->id = "x";
  std::string want =
      std::is_same_v<typename TypeParam::I, User>
          ? R"({"data":[{"id":"x","roles":null}]})"
          : R"({"data":[{"features":null,"id":"x","rebuild_messages":null,"resource_pool_id":null}]})";
  EXPECT_EQ(*json::Marshal(one), want);

  Body set_empty;
  // Marks the list as set without adding an item, which turns the written null into [].
  set_empty.all_of1.data.mark_set();
  EXPECT_EQ(*json::Marshal(set_empty), R"({"data":[]})");
}

TYPED_TEST(PagedBodyTest, MissingMembersStayUnset) {
  using Body = typename TypeParam::B;
  struct Case {
    const char* in;
    bool data_null;  // untyped half
    bool list_null;  // typed half
    const char* out;
  };
  const Case cases[] = {
      {"{}", true, true, R"({"data":null})"},
      {R"({"data":null,"pager":null})", true, true, R"({"data":null})"},
      {R"({"data":[]})", false, false, R"({"data":[],"data":[]})"},
      {R"({"pager":{},"other":1})", true, true, R"({"pager":{},"data":null})"},
      {"null", true, true, R"({"data":null})"},
  };
  for (const auto& c : cases) {
    Body body;
    ASSERT_TRUE(json::Unmarshal(c.in, body).ok()) << c.in;
    EXPECT_EQ(body.paged_response.data.is_null(), c.data_null) << c.in;
    EXPECT_EQ(body.all_of1.data.is_null(), c.list_null) << c.in;
    EXPECT_EQ(body.paged_response.pager.has_value(),
              std::string(c.in).find("\"pager\":{") != std::string::npos)
        << c.in;
    EXPECT_EQ(*json::Marshal(body), c.out) << c.in;
  }
}

TYPED_TEST(PagedBodyTest, ReadingReplacesEachHalfWhole) {
  using Body = typename TypeParam::B;
  Body body;
  ASSERT_TRUE(json::Unmarshal(R"({"data":[{"id":"a"}],"pager":{"total":1}})", body).ok());
  ASSERT_TRUE(json::Unmarshal(R"({"data":[]})", body).ok());
  EXPECT_FALSE(body.paged_response.pager.has_value());
  EXPECT_TRUE(body.all_of1.data.empty());
  EXPECT_FALSE(body.all_of1.data.is_null());
}

TYPED_TEST(PagedBodyTest, FailuresOfEitherHalf) {
  using Body = typename TypeParam::B;
  struct Case {
    const char* name;
    const char* in;
    const char* want;   // a part of the error text
    bool untyped_read;  // the untyped half took the answer before the typed half failed
  };
  const Case cases[] = {
      {"syntax", R"({"data":[)", "", false},
      {"not an object", R"([{"id":"a"}])", "", false},
      {"pager of the wrong kind", R"({"data":[],"pager":[]})", R"("pager")", false},
      {"pager member of the wrong kind", R"({"pager":{"total":"3"}})", R"("pager.total")", false},
      {"data that is no list", R"({"data":{"id":"a"}})", R"("data")", true},
      {"data items that are no records", R"({"data":[1]})", R"("data[0]")", true},
      {"an item member of the wrong kind", R"({"data":[{"id":5}]})", R"("data[0].id")", true},
  };
  for (const auto& c : cases) {
    Body body;
    body.all_of1.data = {std::nullopt};
    body.paged_response.data = json::Value("before");
    Error err = json::Unmarshal(c.in, body);
    ASSERT_FALSE(err.ok()) << c.name;
    EXPECT_NE(err.text().find(c.want), std::string::npos) << c.name << ": " << err.text();
    // The typed half is only replaced by a clean read.
    EXPECT_EQ(body.all_of1.data.size(), 1u) << c.name;
    EXPECT_EQ(body.paged_response.data == json::Value("before"), !c.untyped_read) << c.name;
  }
}

TYPED_TEST(PagedBodyTest, ReadAsAnOptionalPayload) {
  using Body = typename TypeParam::B;
  std::optional<Body> payload;
  ASSERT_TRUE(json::Unmarshal(R"({"data":[null]})", payload).ok());
  ASSERT_TRUE(payload.has_value());
  ASSERT_EQ(payload->all_of1.data.size(), 1u);
  EXPECT_FALSE(payload->all_of1.data[0].has_value());
  EXPECT_EQ(*json::Marshal(payload), R"({"data":[null],"data":[null]})");
  ASSERT_TRUE(json::Unmarshal("null", payload).ok());
  EXPECT_FALSE(payload.has_value());
}

TEST(PagedBodyTextTest, DetailedTextShowsBothHalves) {
  GetWorkspacesOKBody body;
  ASSERT_TRUE(json::Unmarshal(R"({"data":[{"id":"w"}],"pager":{"total":1}})", body).ok());
  std::string text = json::FormatDetailed(body);
  EXPECT_EQ(
      text.rfind(
          "{PagedResponse:{Data:[{\"id\":\"w\"}] Pager:{Cursor:<nil> Next: Previous: Total:1}} "
          "GetWorkspacesOKBodyAllOf1:{Data:[{",
          0),
      0u)
      << text;
}

}  // namespace
}  // namespace jovix::models
