/*
 * Exercises flags without a command: each test defines flags in a fresh FlagSet, sets them from
 * text and compares the variables, the recorded defaults, the error messages or the help listing.
 * The messages and the listing are compared character by character, so a change of wording or
 * spacing in the flag code shows up here. Most variables start uninitialised on purpose of the
 * test's setup, since defining a flag writes its default into the variable.
 */
#include "platform/cli/flag.h"

#include <gtest/gtest.h>

namespace jovix::platform::cli {
namespace {

using namespace std::chrono_literals;

TEST(FlagValue, TextFormsOfEachKind) {
  FlagSet fs;
  bool b;
  std::string s;
  int i;
  float f;
  Duration d;
  std::vector<std::string> list;
  EXPECT_EQ(fs.Bool(&b, "b", "", true, "").DefValue, "true");
  EXPECT_EQ(fs.String(&s, "s", "", "x y", "").DefValue, "x y");
  EXPECT_EQ(fs.Int(&i, "i", "", -3, "").DefValue, "-3");
  EXPECT_EQ(fs.Float32(&f, "f", "", 0.1f, "").DefValue, "0.1");
  EXPECT_EQ(fs.Duration(&d, "d", "", 90s, "").DefValue, "1m30s");
  // Items with a comma or a leading space are quoted, so the text can be read back as the same
  // three items.
  EXPECT_EQ(fs.StringSlice(&list, "l", "", {"a", "b,c", " d"}, "").DefValue, "[a,\"b,c\",\" d\"]");
  // The bound variables hold the defaults.
  EXPECT_TRUE(b);
  EXPECT_EQ(s, "x y");
  EXPECT_EQ(i, -3);
  EXPECT_EQ(list.size(), 3u);
}

TEST(FlagValue, FloatTextIsShortest) {
  // The same name is defined once per case in one set. That works because each call returns the
  // flag it has just added, without looking the name up.
  FlagSet fs;
  float f;
  struct Case {
    float v;
    const char* want;
  } cases[] = {{0, "0"},        {1.5f, "1.5"},       {12, "12"},          {100000, "100000"},
               {1e6f, "1e+06"}, {0.0001f, "0.0001"}, {0.00001f, "1e-05"}, {3.3f, "3.3"}};
  for (const auto& c : cases) {
    EXPECT_EQ(fs.Float32(&f, "f", "", c.v, "").DefValue, c.want);
  }
}

TEST(FlagValue, SetErrorsNameTheFlagAndText) {
  FlagSet fs;
  int n;
  bool b;
  float f;
  Duration d;
  std::vector<std::string> l;
  Flag& count = fs.Int(&n, "count", "n", 0, "");
  Flag& on = fs.Bool(&b, "on", "", false, "");
  Flag& cpu = fs.Float32(&f, "cpu", "c", 0, "");
  Flag& wait = fs.Duration(&d, "wait", "", 0s, "");
  Flag& list = fs.StringSlice(&l, "list", "", {}, "");
  EXPECT_EQ(count.Set("abc").text(),
            "invalid argument \"abc\" for \"-n, --count\" flag: strconv.ParseInt: parsing "
            "\"abc\": invalid syntax");
  // This number fits in 64 bits and passes the first parse. The refusal comes from the narrower
  // int.
  EXPECT_EQ(count.Set("99999999999").text(),
            "invalid argument \"99999999999\" for \"-n, --count\" flag: strconv.ParseInt: "
            "parsing \"99999999999\": value out of range");
  EXPECT_EQ(on.Set("yes").text(),
            "invalid argument \"yes\" for \"--on\" flag: strconv.ParseBool: parsing \"yes\": "
            "invalid syntax");
  EXPECT_EQ(cpu.Set("1.2.3").text(),
            "invalid argument \"1.2.3\" for \"-c, --cpu\" flag: strconv.ParseFloat: parsing "
            "\"1.2.3\": invalid syntax");
  EXPECT_EQ(wait.Set("3").text(),
            "invalid argument \"3\" for \"--wait\" flag: time: missing unit in duration \"3\"");
  // The CSV reader's message is wrapped unchanged, while the flag's own part shows the quote in
  // the value escaped.
  EXPECT_EQ(list.Set("a\"b").text(),
            "invalid argument \"a\\\"b\" for \"--list\" flag: parse error on line 1, column 2: "
            "bare \" in non-quoted-field");
  // Both calls on count failed, so it still counts as not given.
  EXPECT_FALSE(count.Changed);
}

TEST(FlagValue, AcceptedForms) {
  FlagSet fs;
  int n = 0;
  bool b = false;
  float f = 0;
  Flag& count = fs.Int(&n, "count", "", 0, "");
  Flag& on = fs.Bool(&b, "on", "", false, "");
  Flag& cpu = fs.Float32(&f, "cpu", "", 0, "");
  // The prefix decides the base, and a plain leading zero means octal: "017" is 1 * 8 + 7 = 15.
  for (auto [text, want] :
       {std::pair{"0x1f", 31}, {"0o17", 15}, {"017", 15}, {"0b101", 5}, {"-12", -12}, {"+7", 7}}) {
    ASSERT_TRUE(count.Set(text).ok()) << text;
    EXPECT_EQ(n, want) << text;
  }
  for (auto [text, want] :
       {std::pair{"t", true}, {"FALSE", false}, {"1", true}, {"False", false}}) {
    ASSERT_TRUE(on.Set(text).ok()) << text;
    EXPECT_EQ(b, want);
  }
  // The plus sign is worth a case because from_chars does not accept one by itself.
  ASSERT_TRUE(cpu.Set("+2.5").ok());
  EXPECT_EQ(f, 2.5f);
  ASSERT_TRUE(cpu.Set("1e3").ok());
  EXPECT_EQ(f, 1000.0f);
  EXPECT_FALSE(cpu.Set("1e99").ok());  // out of a float's range
  EXPECT_TRUE(count.Changed);
}

// Covers the switch from replacing to appending, which depends on whether an earlier Set succeeded
// and not on what the list holds.
TEST(FlagValue, StringSliceReplacesDefaultThenAppends) {
  FlagSet fs;
  std::vector<std::string> l;
  Flag& f = fs.StringSlice(&l, "scheme", "s", {"stun", "turn"}, "");
  ASSERT_TRUE(f.Set("a,\"b,c\"").ok());
  EXPECT_EQ(l, (std::vector<std::string>{"a", "b,c"}));
  ASSERT_TRUE(f.Set("d").ok());
  EXPECT_EQ(l, (std::vector<std::string>{"a", "b,c", "d"}));
  // Empty text adds no item, not even an empty one, so the size stays at 3.
  ASSERT_TRUE(f.Set("").ok());
  EXPECT_EQ(l.size(), 3u);
  // One call adds three items: a doubled quote inside quotes stands for one quote, and nothing
  // between two commas is an empty item.
  ASSERT_TRUE(f.Set("\"x\"\"y\",,z").ok());
  EXPECT_EQ(l, (std::vector<std::string>{"a", "b,c", "d", "x\"y", "", "z"}));
  EXPECT_EQ(f.ValueText(), "[a,\"b,c\",d,\"x\"\"y\",,z]");
}

// The widest head is "--auto-off duration" with its indent, 25 characters, and it is followed by
// three spaces. The other usage texts line up with that one.
TEST(FlagUsages, AlignedSortedDefaultsShownUnlessZero) {
  FlagSet fs;
  bool v, h, hidden;
  std::string url, token, output;
  int count;
  float cpu;
  Duration off;
  std::vector<std::string> schemes;
  fs.Bool(&v, "verbose", "v", false, "show verbose output");
  fs.String(&url, "jovix-url", "", "", "access url");
  fs.String(&output, "output", "o", "human", "human | json");
  fs.String(&token, "token", "", "", "a `secret` token");
  // Angle brackets do not name a placeholder as back quotes do, so the listing shows "int" and
  // keeps the brackets.
  fs.Int(&count, "count", "c", 0, "stop after <count> replies");
  fs.Float32(&cpu, "cpu", "", 1.5f, "cores");
  fs.Duration(&off, "auto-off", "", Duration{0}, "auto off");
  fs.StringSlice(&schemes, "scheme", "s", {"stun", "turns"}, "schemes");
  fs.Bool(&h, "help", "h", false, "help for x");
  fs.Bool(&hidden, "udp", "", false, "secret");
  ASSERT_TRUE(fs.MarkHidden("udp").ok());
  // A vector of Flag* does not convert to a vector of const Flag*, so the pointers are copied one
  // by one.
  std::vector<const Flag*> all;
  for (const Flag* f : fs.All()) all.push_back(f);
  EXPECT_EQ(FlagUsages(all),
            "      --auto-off duration   auto off\n"
            "  -c, --count int           stop after <count> replies\n"
            "      --cpu float32         cores (default 1.5)\n"
            "  -h, --help                help for x\n"
            "      --jovix-url string    access url\n"
            "  -o, --output string       human | json (default \"human\")\n"
            "  -s, --scheme strings      schemes (default [stun,turns])\n"
            "      --token secret        a secret token\n"
            "  -v, --verbose             show verbose output\n");
}

// With a null target the value can be reached through the flag alone. Setting it must leave the
// recorded default as it was.
TEST(FlagSet, OwnsTheVariableWhenNoneIsGiven) {
  FlagSet fs;
  Flag& f = fs.String(nullptr, "jovix-url", "", "http://x", "url");
  EXPECT_EQ(f.ValueText(), "http://x");
  ASSERT_TRUE(f.Set("http://y").ok());
  EXPECT_EQ(f.ValueText(), "http://y");
  EXPECT_EQ(f.DefValue, "http://x");
}

TEST(FlagSet, MarkingUnknownFlagsFails) {
  FlagSet fs;
  EXPECT_FALSE(fs.MarkHidden("nope").ok());
  EXPECT_FALSE(fs.MarkRequired("nope").ok());
}

}  // namespace
}  // namespace jovix::platform::cli
