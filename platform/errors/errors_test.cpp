/*
 * Checks the text, identity and payload lookup of error chains, and that Result holds either a
 * value or an error. Most cases wrap one shared sentinel and then look for it again from the
 * outermost step.
 */
#include "platform/errors/errors.h"

#include <gtest/gtest.h>

namespace jovix::platform::errors {
namespace {

// Its text already contains the inner text, and cause() returns inner so that Is can go on past
// the payload.
struct Coded : Payload {
  int code;
  Error inner;
  Coded(int c, Error i) : code(c), inner(std::move(i)) {}
  std::string text() const override { return "code " + std::to_string(code) + ": " + inner.text(); }
  Error cause() const override { return inner; }
};

const Error kSentinel = New("resource not found");

TEST(Errors, EmptyIsSuccessAndWrapOfEmptyStaysEmpty) {
  Error e;
  EXPECT_TRUE(e.ok());
  EXPECT_TRUE(e.ok());
  EXPECT_TRUE(Wrap(e, "step").ok());
  EXPECT_EQ(e.text(), "");
}

TEST(Errors, WrapChainsTextAndKeepsIdentity) {
  Error e = Wrap(Wrap(kSentinel, "get user"), "find workspace");
  EXPECT_EQ(e.text(), "find workspace: get user: resource not found");
  EXPECT_TRUE(Is(e, kSentinel));
  // New makes a fresh node on each call, and Is compares nodes, not texts.
  EXPECT_FALSE(Is(e, New("resource not found")));  // same text, another value
  EXPECT_EQ(e.message(), "find workspace");
}

TEST(Errors, WithCauseKeepsWholeTextAndChain) {
  Error e = WithCause("unexpected status code 404: " + kSentinel.text(), kSentinel);
  // The cause's text appears once: the given text is used whole, with nothing appended.
  EXPECT_EQ(e.text(), "unexpected status code 404: resource not found");
  EXPECT_TRUE(Is(e, kSentinel));
}

TEST(Errors, PayloadFoundThroughWrapsAndContinuesChain) {
  Error e = Wrap(Make<Coded>(7, kSentinel), "outer");
  EXPECT_EQ(e.text(), "outer: code 7: resource not found");
  // As returns a pointer into the payload, which stays valid here because e keeps the chain alive.
  const Coded* c = As<Coded>(e);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->code, 7);
  EXPECT_TRUE(Is(e, kSentinel));
  EXPECT_EQ(As<Coded>(kSentinel), nullptr);
}

TEST(Errors, FramesListEveryStepWithLocation) {
  Error e = Wrap(New("boom"), "step");
  auto frames = e.frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].message, "step");
  EXPECT_EQ(frames[1].message, "boom");
  EXPECT_NE(frames[0].location.find("errors_test.cpp:"), std::string::npos);
  EXPECT_FALSE(frames[0].function.empty());
}

TEST(Errors, ResultHoldsValueOrError) {
  Result<int> good = 3;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 3);
  // error() on a good Result gives an empty Error, which reads as success.
  EXPECT_TRUE(good.error().ok());

  Result<std::string> bad = New("nope");
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "nope");
}

}  // namespace
}  // namespace jovix::platform::errors
