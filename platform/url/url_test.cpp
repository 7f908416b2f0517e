#include "platform/url/url.h"

#include <gtest/gtest.h>

#include <random>

namespace jovix::platform::url {
namespace {

TEST(URLTest, ParsesParts) {
  auto u = Parse("HTTPS://us%40er:p%3Ass@example.com:8443/a%2Fb/c%20d?x=1&y=2#frag%20x");
  ASSERT_TRUE(u.ok()) << u.error().text();
  EXPECT_EQ(u->scheme, "https");
  ASSERT_TRUE(u->user);
  EXPECT_EQ(u->user->username, "us@er");
  EXPECT_EQ(u->user->password, "p:ss");
  EXPECT_EQ(u->host, "example.com:8443");
  EXPECT_EQ(u->Hostname(), "example.com");
  EXPECT_EQ(u->Port(), "8443");
  EXPECT_EQ(u->path, "/a/b/c d");
  EXPECT_EQ(u->EscapedPath(), "/a%2Fb/c%20d");  // the received escaping is kept
  EXPECT_EQ(u->raw_query, "x=1&y=2");
  EXPECT_EQ(u->fragment, "frag x");
  EXPECT_EQ(u->String(), "https://us%40er:p%3Ass@example.com:8443/a%2Fb/c%20d?x=1&y=2#frag%20x");
  EXPECT_EQ(u->Redacted(), "https://us%40er:xxxxx@example.com:8443/a%2Fb/c%20d?x=1&y=2#frag%20x");
  EXPECT_EQ(u->RequestURI(), "/a%2Fb/c%20d?x=1&y=2");
}

TEST(URLTest, RoundTripsAndForms) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"http://localhost", "http://localhost"},
      {"http://[::1]:3000/x", "http://[::1]:3000/x"},
      {"http://h/?", "http://h/?"},
      {"mailto:a@b.c", "mailto:a@b.c"},
      {"/rel/path?q", "/rel/path?q"},
      {"rel/path", "rel/path"},
      {"//host/p", "//host/p"},
      {"http://user@h/", "http://user@h/"},
      {"http://h/%7Efoo", "http://h/%7Efoo"},
      {"%2F/x", "%2F/x"},
      {"/.//x", "/.//x"},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto u = Parse(c.in);
    ASSERT_TRUE(u.ok()) << c.in << ": " << u.error().text();
    EXPECT_EQ(u->String(), c.out) << c.in;
  }
  // A path that starts with "//" but has no host must not print as one.
  URL slashes;
  slashes.path = "//x";
  EXPECT_EQ(slashes.String(), "/.//x");
  EXPECT_EQ(Parse(slashes.String())->host, "");
  EXPECT_EQ(Parse("%2F/\xAF")->String(), "/.//%AF");
  auto v6 = Parse("http://[fe80::1%25eth0]:80/");
  ASSERT_TRUE(v6.ok()) << v6.error().text();
  EXPECT_EQ(v6->Hostname(), "fe80::1%eth0");
  EXPECT_EQ(v6->Port(), "80");
  EXPECT_EQ(Parse("http://h")->Port(), "");
  EXPECT_EQ(Parse("http://h/")->RequestURI(), "/");
  EXPECT_EQ(Parse("http://h")->RequestURI(), "/");
  EXPECT_EQ(Parse("http://h/x")->Redacted(), "http://h/x");
  EXPECT_EQ(Parse("http://u:@h/x")->Redacted(), "http://u:xxxxx@h/x");
}

TEST(URLTest, RejectsMalformed) {
  const char* bad[] = {
      "http://h:port/",   // non-numeric port
      "http://h/%zz",     // bad escape
      "http://h/%4",      // truncated escape
      ":nothing",         // missing scheme
      "a:b/c",            // treated as scheme, fine; see below
      "http://[::1/",     // unclosed bracket
      "http://h/\x01",    // control character
      "http://a b.com/",  // blank in host
      "1a:b",             // colon in first segment of a relative path
  };
  for (const char* in : bad) {
    if (std::string(in) == "a:b/c") {
      EXPECT_TRUE(Parse(in).ok());
      continue;
    }
    auto u = Parse(in);
    EXPECT_FALSE(u.ok()) << in;
    if (!u.ok()) {
      EXPECT_EQ(u.error().text().rfind("parse \"", 0), 0u) << u.error().text();
    }
  }
}

// The text is quoted so a stray line end or escape sequence in a stored URL
// cannot break up or restyle the message it ends up in.
TEST(URLTest, MalformedTextIsQuotedInError) {
  auto u = Parse("http://h:1\n");
  ASSERT_FALSE(u.ok());
  EXPECT_EQ(u.error().text(), "parse \"http://h:1\\n\": invalid control character in URL");
  auto v = Parse("http://a b\x1b[31m/");
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error().text().find('\x1b'), std::string::npos) << v.error().text();
  // A password in the text is masked; the user name stays.
  auto w = Parse("http://me:s3cret@a b/p?q=1");
  ASSERT_FALSE(w.ok());
  EXPECT_EQ(w.error().text(),
            "parse \"http://me:xxxxx@a b/p?q=1\": invalid character \" \" in host name");
  auto x = Parse("http://me@a b/");
  ASSERT_FALSE(x.ok());
  EXPECT_NE(x.error().text().find("http://me@a b/"), std::string::npos) << x.error().text();
}

TEST(URLTest, ResolveReference) {
  struct Case {
    const char* base;
    const char* ref;
    const char* want;
  };
  const Case cases[] = {
      // RFC 3986 section 5.4 examples.
      {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "/g", "http://a/g"},
      {"http://a/b/c/d;p?q", "//g", "http://g"},
      {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
      {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
      {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
      {"http://a/b/c/d;p?q", "..", "http://a/b/"},
      {"http://a/b/c/d;p?q", "../..", "http://a/"},
      {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y"},
      {"http://a/b/c/d;p?q", "https://x/y", "https://x/y"},
      // An API client base with a path prefix.
      {"https://dep.example/prefix/", "api/v0/users/me",
       "https://dep.example/prefix/api/v0/users/me"},
      {"https://dep.example/prefix", "/api/v0/users/me", "https://dep.example/api/v0/users/me"},
  };
  for (const auto& c : cases) {
    auto base = Parse(c.base);
    auto ref = Parse(c.ref);
    ASSERT_TRUE(base.ok() && ref.ok()) << c.base << " " << c.ref;
    EXPECT_EQ(base->ResolveReference(*ref).String(), c.want) << c.base << " + " << c.ref;
  }
}

TEST(URLTest, SettingPathEscapesOnOutput) {
  auto u = Parse("https://dep.example/x");
  ASSERT_TRUE(u.ok());
  u->path = "/x/api/v0/workspaces/a b/é?";
  u->raw_path.clear();
  EXPECT_EQ(u->String(), "https://dep.example/x/api/v0/workspaces/a%20b/%C3%A9%3F");
  ASSERT_TRUE(u->SetEscapedPath("/ok%2Fslash").ok());
  EXPECT_EQ(u->path, "/ok/slash");
  EXPECT_EQ(u->EscapedPath(), "/ok%2Fslash");
  EXPECT_FALSE(u->SetEscapedPath("/bad%").ok());
}

TEST(URLTest, AppendPath) {
  struct Case {
    const char* base;
    const char* op;
    const char* want;
  };
  const Case cases[] = {
      {"https://d.example/x/", "/api/v0/orgs", "https://d.example/x/api/v0/orgs"},
      {"https://d.example", "/api/v0/orgs", "https://d.example/api/v0/orgs"},
      {"https://d.example/x//", "/api/v0/orgs", "https://d.example/x//api/v0/orgs"},
      {"https://d.example/x?q=1", "/api/v0/users/a b",
       "https://d.example/x/api/v0/users/a%20b?q=1"},
      {"https://d.example/a%2Fb/", "/api/v0/x/y", "https://d.example/a%2Fb/api/v0/x/y"},
  };
  for (const auto& c : cases) {
    auto u = Parse(c.base);
    ASSERT_TRUE(u.ok()) << c.base;
    u->AppendPath(c.op);
    EXPECT_EQ(u->String(), c.want) << c.base;
  }
}

TEST(URLTest, Escaping) {
  EXPECT_EQ(PathEscape("a b/c?d;e,f@g+h=i&j:k~l"), "a%20b%2Fc%3Fd%3Be%2Cf@g+h=i&j:k~l");
  EXPECT_EQ(QueryEscape("a b/c?d&e=f+g~h.-_"), "a+b%2Fc%3Fd%26e%3Df%2Bg~h.-_");
  EXPECT_EQ(QueryEscape("é"), "%C3%A9");
  EXPECT_EQ(*QueryUnescape("a+b%2F"), "a b/");
  EXPECT_EQ(*PathUnescape("a+b%2F"), "a+b/");
  EXPECT_FALSE(QueryUnescape("%g0").ok());

  auto seg = PathSegment("my ws/1");
  ASSERT_TRUE(seg.ok());
  EXPECT_EQ(*seg, "my%20ws%2F1");
  EXPECT_EQ(*PathSegment("..."), "...");
  for (const char* bad : {".", "..", ""}) {
    EXPECT_FALSE(PathSegment(bad).ok()) << bad;
  }
}

TEST(URLTest, Values) {
  Values v;
  v.Add("users", "u 1");
  v.Add("orgs", "o&1");
  v.Add("users", "u2");
  EXPECT_EQ(v.Encode(), "orgs=o%261&users=u+1&users=u2");
  EXPECT_EQ(v.EncodeInOrder(), "users=u+1&users=u2&orgs=o%261");
  v.Set("users", "only");
  EXPECT_EQ(v.Get("users"), "only");
  v.Del("orgs");
  EXPECT_FALSE(v.Has("orgs"));
  EXPECT_EQ(v.Encode(), "users=only");
  EXPECT_EQ(Values().Encode(), "");

  Values parsed;
  EXPECT_TRUE(ParseQuery("b=2&a=1&b=3&flag&e=", parsed).ok());
  EXPECT_EQ(parsed.Encode(), "a=1&b=2&b=3&e=&flag=");
  Values semi;
  EXPECT_FALSE(ParseQuery("a=1;b=2&c=3", semi).ok());
  EXPECT_EQ(semi.Encode(), "c=3");
  Values badesc;
  EXPECT_FALSE(ParseQuery("a=%zz&b=1", badesc).ok());
  EXPECT_EQ(badesc.Encode(), "b=1");
}

TEST(URLTest, SurvivesArbitraryInput) {
  std::mt19937 rng(7);
  const std::string alphabet = "ab:/?#[]@%25.+-!$&'()*;=~ \x7f\x01\xc3\xa9";
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    size_t n = rng() % 24;
    for (size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    auto u = Parse(s);
    if (u.ok()) {
      // Whatever parses writes out and reads back to the same text.
      std::string out = u->String();
      auto again = Parse(out);
      ASSERT_TRUE(again.ok()) << s << " -> " << out;
      EXPECT_EQ(again->String(), out) << s;
      (void)u->Redacted();
      (void)u->RequestURI();
      (void)u->ResolveReference(*again);
      (void)u->Port();
    }
    Values v;
    (void)ParseQuery(s, v);
    (void)PathUnescape(s);
  }
}

}  // namespace
}  // namespace jovix::platform::url
