/*
 * Exercises the task group, channel and semaphore with real threads, using short sleeps and
 * timeouts to reach their blocking points. An Error converts to true when it holds a failure, so
 * EXPECT_FALSE around Send or Acquire expects success, while around Recv it expects no value.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sync/channel.h"
#include "platform/sync/semaphore.h"
#include "platform/sync/task_group.h"

namespace jovix::platform::sync {
namespace {

using namespace std::chrono_literals;

TEST(TaskGroup, ReturnsFirstErrorAndCancelsContext) {
  TaskGroup g(context::Background());
  std::atomic<bool> saw_cancel = false;
  g.Go([] { return errors::New("first"); });
  g.Go([&] {
    // Only the first task's failure can end this wait, as Wait() cancels after joining. That error
    // is stored before the cancel, so "second" always comes too late.
    g.context().Wait();
    saw_cancel = true;
    return errors::New("second");
  });
  EXPECT_EQ(g.Wait().text(), "first");
  EXPECT_TRUE(saw_cancel);
}

TEST(TaskGroup, NoErrorWhenAllSucceed) {
  TaskGroup g;
  std::atomic<int> n = 0;
  for (int i = 0; i < 8; ++i) g.Go([&] { ++n; return Error{}; });
  EXPECT_FALSE(g.Wait());
  EXPECT_EQ(n, 8);
}

TEST(Channel, RendezvousSendWaitsForReceiver) {
  Channel<int> ch;
  std::atomic<bool> sent = false;
  std::jthread t([&] {
    EXPECT_FALSE(ch.Send(Context(), 7));
    sent = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(sent);
  auto v = ch.Recv();
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, 7);
  // Recv can return before the sender has set the flag, so the thread is joined before checking
  // it.
  t.join();
  EXPECT_TRUE(sent);
}

TEST(Channel, CancelledSendIsWithdrawn) {
  Channel<int> ch;
  auto [ctx, cancel] = context::WithTimeout(context::Background(), 20ms);
  EXPECT_TRUE(errors::Is(ch.Send(ctx, 1), context::DeadlineExceeded));
  // Lets the Recv below return at once on an empty queue; a value left behind would still be
  // delivered and fail the test.
  ch.Close();
  EXPECT_FALSE(ch.Recv());  // nothing left behind
}

TEST(Channel, BufferedDrainsAfterClose) {
  Channel<std::string> ch(2);
  EXPECT_FALSE(ch.Send(Context(), "a"));
  EXPECT_FALSE(ch.Send(Context(), "b"));
  ch.Close();
  // The buffer is full with 2 of 2, so without the close this send would wait for room.
  EXPECT_TRUE(errors::Is(ch.Send(Context(), "c"), ErrClosed));
  EXPECT_EQ(*ch.Recv(), "a");
  EXPECT_EQ(*ch.Recv(), "b");
  EXPECT_FALSE(ch.Recv());
}

TEST(Channel, RecvEndsWithContext) {
  Channel<int> ch(1);
  auto [ctx, cancel] = context::WithTimeout(context::Background(), 10ms);
  EXPECT_FALSE(ch.Recv(ctx));
}

TEST(WeightedSemaphore, BlocksUntilReleasedOrCancelled) {
  WeightedSemaphore sem(2);
  ASSERT_FALSE(sem.Acquire(Context(), 2));
  EXPECT_FALSE(sem.TryAcquire(1));
  auto [ctx, cancel] = context::WithTimeout(context::Background(), 10ms);
  EXPECT_TRUE(errors::Is(sem.Acquire(ctx, 1), context::DeadlineExceeded));
  // The timed-out Acquire took nothing, so used_ is still 2; releasing 1 leaves 1, and the last
  // request fits exactly.
  std::jthread t([&] { std::this_thread::sleep_for(10ms); sem.Release(1); });
  EXPECT_FALSE(sem.Acquire(Context(), 1));
}

}  // namespace
}  // namespace jovix::platform::sync
