#include "service/cli/cmd/cmdutil.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <sstream>

#include "pkg/jovixsdk/legacy/records_images.h"

namespace jovix::cmd {
namespace {

std::vector<legacy::ImageTag> twoTags() {
  std::vector<legacy::ImageTag> tags(2);
  tags[0].tag = "latest";
  tags[1].tag = "22.04";
  return tags;
}

TEST(CmdUtil, WritersReportAFailedStream) {
  std::ostringstream good;
  EXPECT_TRUE(writeJSON(good, std::vector<std::string>{"a", "b"}).ok());
  EXPECT_TRUE(writeJSON(good, std::vector<std::string>{"c"}, true).ok());
  EXPECT_EQ(good.str(), "[\"a\",\"b\"]\n[\n\t\"c\"\n]\n");

  std::ostringstream table;
  EXPECT_TRUE(writeTable(table, twoTags()).ok());
  EXPECT_NE(table.str().find("latest"), std::string::npos);
  std::ostringstream none;
  EXPECT_TRUE(writeTable(none, std::vector<legacy::ImageTag>{}).ok());
  EXPECT_EQ(none.str(), "");

  std::ostringstream bad;
  bad.setstate(std::ios::badbit);
  EXPECT_EQ(writeLine(bad, "x").text(), "write failed");
  EXPECT_EQ(writeJSON(bad, std::vector<std::string>{}).text(), "write failed");
  EXPECT_EQ(writeTable(bad, twoTags()).text(), "write failed");
}

TEST(CmdUtil, UnknownOutputQuotesTheValue) {
  EXPECT_EQ(unknownOutput("ya\"ml").text(), "unknown --output value \"ya\\\"ml\"");
}

TEST(CmdUtil, ForEachNameRunsEveryNameAndSumsFailures) {
  std::mutex mu;
  std::multiset<std::string> seen;
  auto task = [&](const std::string& name) -> Error {
    std::lock_guard lk(mu);
    seen.insert(name);
    return name == "bad" ? platform::errors::New("no") : Error{};
  };
  EXPECT_TRUE(forEachName({"a", "b", "a"}, task).ok());
  EXPECT_EQ(seen, (std::multiset<std::string>{"a", "a", "b"}));
  Error err = forEachName({"bad", "ok", "bad"}, task);
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.text(), "2 failures emitted");
}

}  // namespace
}  // namespace jovix::cmd
