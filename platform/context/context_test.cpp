/*
 * Checks how contexts end, by cancel, by deadline or through a parent, and what callbacks, waiters
 * and value lookups see when they do. Most cases cancel on the test's own thread, where End runs
 * the callbacks before it returns, so results can be checked at once. The cases that involve
 * another thread use atomics or a blocking wait instead.
 */
#include "platform/context/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace jovix::platform::context {
namespace {

using namespace std::chrono_literals;

TEST(Context, BackgroundNeverEnds) {
  Context bg = Background();
  EXPECT_FALSE(bg.Done());
  EXPECT_TRUE(bg.Err().ok());
  EXPECT_FALSE(bg.Deadline());
  EXPECT_FALSE(bg.WaitFor(1ms));
}

// The cancel reaches the child through the callback it left on the parent. The second cancel finds
// done already set, so calls stays at 1.
TEST(Context, CancelRunsCallbacksOnceAndReachesChildren) {
  auto [parent, cancel] = WithCancel(Background());
  auto [child, child_cancel] = WithCancel(parent);
  std::atomic<int> calls = 0;
  auto reg = child.OnDone([&] { ++calls; });
  cancel();
  cancel();
  EXPECT_TRUE(child.Done());
  EXPECT_TRUE(errors::Is(child.Err(), Canceled));
  EXPECT_EQ(calls, 1);
  // Registering on an ended context runs at once.
  auto late = child.OnDone([&] { ++calls; });
  EXPECT_EQ(calls, 2);
}

TEST(Context, DroppedRegistrationNeverRuns) {
  auto [ctx, cancel] = WithCancel(Background());
  bool ran = false;
  {
    // reg dies at the end of this block, which erases the callback before the cancel.
    auto reg = ctx.OnDone([&] { ran = true; });
  }
  cancel();
  EXPECT_FALSE(ran);
}

TEST(Context, DeadlineEndsWithDeadlineExceededAndWakesWaiters) {
  auto [ctx, cancel] = WithTimeout(Background(), 30ms);
  std::atomic<bool> fired = false;
  auto reg = ctx.OnDone([&] { fired = true; });
  EXPECT_TRUE(ctx.WaitFor(5s));
  // Waiters wake before callbacks run; dropping the registration waits for
  // a callback already under way.
  reg = {};
  EXPECT_TRUE(fired);
  EXPECT_TRUE(errors::Is(ctx.Err(), DeadlineExceeded));
  EXPECT_EQ(ctx.Err().text(), "context deadline exceeded");
}

// The child asks for 2 hours but copies the parent's time point, so the two deadlines are exactly
// equal. A deadline one second in the past ends its context inside WithDeadline, so Done() holds
// without waiting for the timer thread.
TEST(Context, ChildKeepsEarlierParentDeadline) {
  auto [parent, pc] = WithTimeout(Background(), 1h);
  auto [child, cc] = WithTimeout(parent, 2h);
  ASSERT_TRUE(child.Deadline());
  EXPECT_EQ(*child.Deadline(), *parent.Deadline());
  auto [past, c3] = WithDeadline(Background(), Clock::now() - 1s);
  EXPECT_TRUE(past.Done());
}

TEST(Context, CancelFromAnotherThreadUnblocksWait) {
  auto [ctx, cancel] = WithCancel(Background());
  // Declared after ctx, so the thread is joined before the context handles go away.
  std::jthread t([c = cancel] {
    std::this_thread::sleep_for(10ms);
    c();
  });
  ctx.Wait();
  EXPECT_TRUE(ctx.Done());
}

TEST(Context, ChildOutlivedByParentLeavesNoCallback) {
  auto [parent, cancel] = WithCancel(Background());
  for (int i = 0; i < 1000; ++i) {
    // Both handles drop at the end of each round, which frees the child's state; its parent link
    // then removes the callback from the parent.
    auto [child, cc] = WithCancel(parent);
    (void)child;
  }
  cancel();  // would touch freed children if their links stayed
  EXPECT_TRUE(parent.Done());
}

TEST(Context, ValuesAreFoundThroughChildrenAndEndWithTheParent) {
  // Keys are compared by address, so two objects with the same value 0 are still different keys.
  static const int key_a = 0, key_b = 0;
  auto [root, cancel] = WithCancel(Background());
  Context a = WithValue(root, &key_a, std::make_shared<const int>(1));
  auto [mid, mid_cancel] = WithCancel(a);
  Context b = WithValue(mid, &key_b, std::make_shared<const int>(2));
  // Lookups walk a2, b, mid, a, root, so this value hides the 1 stored in a for a2 only; b still
  // finds 1.
  Context a2 = WithValue(b, &key_a, std::make_shared<const int>(3));

  EXPECT_EQ(*std::static_pointer_cast<const int>(b.Value(&key_a)), 1);
  EXPECT_EQ(*std::static_pointer_cast<const int>(b.Value(&key_b)), 2);
  EXPECT_EQ(*std::static_pointer_cast<const int>(a2.Value(&key_a)), 3);  // nearest wins
  EXPECT_EQ(a.Value(&key_b), nullptr);
  EXPECT_EQ(root.Value(&key_a), nullptr);
  EXPECT_EQ(Background().Value(&key_a), nullptr);
  EXPECT_EQ(WithValue(Background(), &key_a, nullptr).Value(&key_b), nullptr);

  EXPECT_FALSE(a2.Done());
  cancel();
  EXPECT_TRUE(a2.Done());
  EXPECT_TRUE(Is(a2.Err(), Canceled));
}

}  // namespace
}  // namespace jovix::platform::context
