#include "pkg/jovixsdk/models/models.h"

#include <gtest/gtest.h>

namespace jovix::models {
namespace {

TEST(Models, WorkspaceWritesNullsForUnsetLists) {
  Workspace w;
  auto out = json::Marshal(w);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, R"({"features":null,"rebuild_messages":null,"resource_pool_id":null})");
}

}  // namespace
}  // namespace jovix::models
