/*
 * Exercises the parts of the urls commands that run without a server: port parsing, access levels,
 * DevURL names, the lookup of an identifier by port and the shape of the command tree. Messages go
 * to a file descriptor and not to the caller, so tests that care about them put a Printed in
 * place, call the function and then read what arrived. Each such case makes its own Printed, which
 * keeps the output of one case out of the next.
 */
#include "service/cli/cmd/urls.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "service/cli/clog/clog.h"

namespace jovix::cmd {
namespace {

// Collects what the CLI messages print.
class Printed {
 public:
  Printed() {
    // Non-blocking, because Take reads until nothing is left: this object keeps the write end
    // open, so a blocking read on the drained pipe would wait forever and not report end of file.
    EXPECT_EQ(::pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0);
    old_ = clog::SetMessageFdForTest(fds_[1]);
  }
  ~Printed() {
    // The earlier descriptor goes back before the pipe is closed, so messages are never directed
    // at a closed descriptor.
    clog::SetMessageFdForTest(old_);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  // Drains the pipe, so a second call returns only what was printed after the first.
  std::string Take() {
    std::string s;
    char buf[1024];
    ssize_t n;
    while ((n = ::read(fds_[0], buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
  }

 private:
  int fds_[2] = {-1, -1};
  int old_ = -1;
};

TEST(ValidatePort, NumbersTextsAndWhatIsPrinted) {
  struct Case {
    std::string text;
    // An int, not uint16_t, so that -1 lies outside the range of ports.
    int want;           // the port, or -1 for a failure
    std::string error;  // the returned error's text
    bool printed;       // "invalid port" shown at once
  };
  // The limits are tried from both sides: 65535 passes and 65536 is out of range. Zero does parse,
  // so it fails with a text of its own and prints nothing, while text that does not parse is
  // printed at once.
  const Case cases[] = {
      {"1", 1, "", false},
      {"8080", 8080, "", false},
      {"65535", 65535, "", false},
      {"08080", 8080, "", false},
      {"0", -1, "Port must be > 0", false},
      {"000", -1, "Port must be > 0", false},
      {"65536", -1, "strconv.ParseUint: parsing \"65536\": value out of range", true},
      {"99999999999999999999999", -1,
       "strconv.ParseUint: parsing \"99999999999999999999999\": value out of range", true},
      {"abc", -1, "strconv.ParseUint: parsing \"abc\": invalid syntax", true},
      {"", -1, "strconv.ParseUint: parsing \"\": invalid syntax", true},
      {"-1", -1, "strconv.ParseUint: parsing \"-1\": invalid syntax", true},
      {"+80", -1, "strconv.ParseUint: parsing \"+80\": invalid syntax", true},
      {" 80", -1, "strconv.ParseUint: parsing \" 80\": invalid syntax", true},
      {"80x", -1, "strconv.ParseUint: parsing \"80x\": invalid syntax", true},
      {"0x50", -1, "strconv.ParseUint: parsing \"0x50\": invalid syntax", true},
      {"1_000", -1, "strconv.ParseUint: parsing \"1_000\": invalid syntax", true},
  };
  for (const auto& c : cases) {
    Printed printed;
    auto port = validatePort(c.text);
    std::string shown = printed.Take();
    if (c.want >= 0) {
      ASSERT_TRUE(port.ok()) << c.text << ": " << port.error().text();
      EXPECT_EQ(*port, c.want) << c.text;
    } else {
      ASSERT_FALSE(port.ok()) << c.text;
      EXPECT_EQ(port.error().text(), c.error) << c.text;
    }
    EXPECT_EQ(shown.find("invalid port") != std::string::npos, c.printed)
        << c.text << ": " << shown;
    // Position 0 means the output starts with the prefix, not merely contains it.
    if (c.printed) {
      EXPECT_EQ(shown.find("error:"), 0u) << shown;
    }
  }
}

TEST(AccessLevel, OnlyTheUpperCaseKeys) {
  for (const char* level : {"PRIVATE", "ORG", "AUTHED", "PUBLIC"}) {
    Printed printed;
    EXPECT_TRUE(accessLevelIsValid(level)) << level;
    EXPECT_EQ(printed.Take(), "") << level;
  }
  // The trailing space in the last entry shows that the level is compared without trimming.
  for (const char* level : {"private", "Public", "TEAM", "", "PUBLIC "}) {
    Printed printed;
    EXPECT_FALSE(accessLevelIsValid(level)) << level;
    std::string shown = printed.Take();
    EXPECT_EQ(shown.find("error:"), 0u) << shown;
    EXPECT_NE(shown.find("invalid access level"), std::string::npos) << shown;
  }
}

TEST(DevURLName, Pattern) {
  // 1 + 41 + 1 = 43 characters, the longest name accepted; the table appends one digit to get the
  // refused 44.
  const std::string longest = "a" + std::string(41, 'b') + "9";
  ASSERT_EQ(longest.size(), 43u);
  struct Case {
    std::string name;
    bool valid;
  };
  // A name starts with a letter and ends with a letter or digit, with '-' and '_' only in between.
  // The newline cases catch a match that overlooks a line break at either end.
  const Case cases[] = {
      {"a", true},
      {"Z", true},
      {"ab", true},
      {"my-dev_url2", true},
      {"a-b", true},
      {longest, true},
      {longest + "0", false},  // 44 characters
      {"1abc", false},
      {"-abc", false},
      {"abc-", false},
      {"abc_", false},
      {"a b", false},
      {"a.b", false},
      {"abc\n", false},
      {"\nabc", false},
      {"caf\xc3\xa9", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(devURLNameIsValid(c.name), c.valid) << c.name;
}

TEST(DevURLID, FirstOnThePort) {
  std::vector<legacy::DevURL> urls(3);
  urls[0].id = "a", urls[0].port = 3000;
  urls[1].id = "b", urls[1].port = 8080;
  urls[2].id = "c", urls[2].port = 8080;
  // Two entries share 8080, so "b" proves that the earlier one wins.
  EXPECT_EQ(devURLID(8080, urls), std::optional<std::string>("b"));
  EXPECT_EQ(devURLID(3000, urls), std::optional<std::string>("a"));
  EXPECT_EQ(devURLID(80, urls), std::nullopt);
  EXPECT_EQ(devURLID(80, {}), std::nullopt);
}

TEST(URLTree, ChildrenAliasAndFlagDefaults) {
  auto tree = urlCmd();
  std::vector<std::string> names;
  for (const auto& child : tree->Commands()) names.push_back(child->Name());
  // The order counts for the rest of the test too, which fetches ls at index 0 and create at index
  // 2.
  EXPECT_EQ(names, (std::vector<std::string>{"ls", "rm", "create"}));

  auto& ls = *tree->Commands().at(0);
  auto* output = ls.LookupFlag("output");
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->Shorthand, "o");
  EXPECT_EQ(output->DefValue, "human");

  // The tree mounts the command createDevURLCmd builds, with the alias.
  auto create = createDevURLCmd();
  EXPECT_EQ(create->Use, tree->Commands().at(2)->Use);
  EXPECT_EQ(create->Aliases, (std::vector<std::string>{"edit"}));
  struct {
    const char* flag;
    const char* def;
  } defaults[] = {{"access", "private"}, {"name", ""}, {"scheme", "http"}};
  for (const auto& d : defaults) {
    auto* f = create->LookupFlag(d.flag);
    ASSERT_NE(f, nullptr) << d.flag;
    EXPECT_EQ(f->DefValue, d.def) << d.flag;
    EXPECT_TRUE(f->Shorthand.empty()) << d.flag;
  }
}

}  // namespace
}  // namespace jovix::cmd
