/*
 * Runs TaskGroup, Channel and WeightedSemaphore against real threads. Sleeps and short timeouts
 * show that a call blocks, while one-hour deadlines stand where a value, a close or a cancellation
 * has to end the wait long before. Results that a helper thread writes are either atomic or read
 * after that thread is joined. Several cases follow a refused call with a successful one, which
 * shows that the refusal left nothing behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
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
    // Blocks until Fail() cancels the context. Fail() stores the first error before it cancels, so
    // "second" cannot overtake "first".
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
  for (int i = 0; i < 8; ++i)
    g.Go([&] {
      ++n;
      return Error{};
    });
  EXPECT_TRUE(g.Wait().ok());
  EXPECT_EQ(n, 8);
}

TEST(TaskGroup, JoinsFinishedThreadsAsNewOnesStart) {
  TaskGroup g;
  for (int i = 0; i < 20; ++i) {
    auto token = std::make_shared<int>(i);
    std::weak_ptr<int> gone = token;
    g.Go([token] {});
    // Leaves the task's copy as the only owner; with this reference alive the loop below would
    // never see the token expire.
    token.reset();
    // The previous task had finished: only the one just started is held.
    EXPECT_EQ(g.Threads(), 1u) << i;
    // A task's captures go only after it has been marked finished.
    while (!gone.expired()) std::this_thread::yield();
  }
  EXPECT_TRUE(g.Wait().ok());
  EXPECT_EQ(g.Threads(), 0u);
}

TEST(TaskGroup, WaitJoinsTasksStartedByTasks) {
  TaskGroup g;
  std::atomic<int> ran = 0;
  std::function<void(int)> spawn = [&](int depth) {
    // Gives Wait() time to take this thread out of the map before the next one is added, so its
    // loop has to go round again.
    std::this_thread::sleep_for(5ms);
    ++ran;
    if (depth > 0) g.Go([&spawn, depth] { spawn(depth - 1); });
  };
  g.Go([&] { spawn(4); });
  EXPECT_TRUE(g.Wait().ok());
  // Depths 4, 3, 2, 1 and 0 each run once. Each task starts its successor before it returns, so
  // Wait() finds the successor after joining the task.
  EXPECT_EQ(ran, 5);
  EXPECT_EQ(g.Threads(), 0u);
}

TEST(TaskGroup, DestructorJoinsWhatIsLeft) {
  // Declared outside the block so that it outlives the group whose task writes to it.
  std::atomic<bool> finished = false;
  {
    TaskGroup g;
    g.Go([&] {
      std::this_thread::sleep_for(20ms);
      finished = true;
    });
  }
  EXPECT_TRUE(finished);
}

TEST(TaskGroup, ContextEndsWithWait) {
  TaskGroup g(context::Background());
  g.Go([] { return Error{}; });
  EXPECT_TRUE(g.Wait().ok());
  // No task failed, so this is the cancellation Wait() itself makes after the last join.
  EXPECT_TRUE(g.context().Done());
}

TEST(Channel, TrySendNeverWaits) {
  Channel<int> buffered(1);
  EXPECT_TRUE(buffered.TrySend(1).ok());
  EXPECT_TRUE(errors::Is(buffered.TrySend(2), ErrFull));
  EXPECT_EQ(*buffered.Recv(), 1);  // the refused value was not queued
  EXPECT_TRUE(buffered.TrySend(3).ok());
  buffered.Close();
  EXPECT_TRUE(errors::Is(buffered.TrySend(4), ErrClosed));
  // Close() keeps the queue: 3 still comes out, and only the next Recv() reports the end.
  EXPECT_EQ(*buffered.Recv(), 3);
  EXPECT_FALSE(buffered.Recv());

  Channel<int> rendezvous;
  EXPECT_TRUE(errors::Is(rendezvous.TrySend(1), ErrFull));  // nobody receives
  rendezvous.Close();
  EXPECT_TRUE(errors::Is(rendezvous.TrySend(1), ErrClosed));
}

TEST(Channel, TrySendHandsToWaitingReceiver) {
  // With capacity 0, TrySend() compares waiting receivers with queued values: 0 <= 0 is refused,
  // and one waiting receiver with an empty queue lets 9 through.
  Channel<int> ch;
  std::optional<int> got;
  std::jthread t([&] { got = ch.Recv(); });
  // Refused until the receiver waits; then taken by it.
  Error err;
  while (errors::Is(err = ch.TrySend(9), ErrFull)) std::this_thread::yield();
  EXPECT_TRUE(err.ok());
  t.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 9);
  // With the receiver gone nothing takes a value.
  EXPECT_TRUE(errors::Is(ch.TrySend(10), ErrFull));
}

TEST(Channel, RecvUntilOutcomes) {
  using Clock = std::chrono::steady_clock;
  // Room for two values lets the sends below return although nobody is receiving yet.
  Channel<std::string> ch(2);
  std::string v;
  EXPECT_TRUE(errors::Is(ch.RecvUntil(Context(), Clock::now() + 10ms, v), ErrTimedOut));
  // A deadline that has passed already.
  EXPECT_TRUE(errors::Is(ch.RecvUntil(Context(), Clock::now() - 1s, v), ErrTimedOut));

  ASSERT_TRUE(ch.Send(Context(), "a").ok());
  ASSERT_TRUE(ch.RecvUntil(Context(), Clock::now() - 1s, v).ok());  // a queued value needs no wait
  EXPECT_EQ(v, "a");

  ASSERT_TRUE(ch.Send(Context(), "b").ok());
  ch.Close();
  ASSERT_TRUE(ch.RecvUntil(Context(), Clock::now() + 1h, v).ok());  // drained after close
  EXPECT_EQ(v, "b");
  EXPECT_TRUE(errors::Is(ch.RecvUntil(Context(), Clock::now() + 1h, v), ErrClosed));
}

TEST(Channel, RecvUntilWakesForValueAndCancellation) {
  using Clock = std::chrono::steady_clock;
  Channel<int> ch;
  int v = 0;
  // Either side may come first: a queued 4 waits for the receiver, or the receiver waits for 4.
  std::jthread sender([&] { EXPECT_TRUE(ch.Send(Context(), 4).ok()); });
  ASSERT_TRUE(ch.RecvUntil(Context(), Clock::now() + 1h, v).ok());
  EXPECT_EQ(v, 4);

  auto [ctx, cancel] = context::WithCancel(context::Background());
  std::jthread canceller([&, cancel = cancel] {
    std::this_thread::sleep_for(10ms);
    cancel();
  });
  EXPECT_TRUE(errors::Is(ch.RecvUntil(ctx, Clock::now() + 1h, v), context::Canceled));
  // An ended context wins over a queued value, as for Recv.
  Channel<int> buffered(1);
  ASSERT_TRUE(buffered.TrySend(1).ok());
  // At capacity 1, Ready() does not look for values sent by TrySend() as it would on a rendezvous
  // channel, so the queued 1 is passed over.
  EXPECT_TRUE(errors::Is(buffered.RecvUntil(ctx, Clock::now() + 1h, v), context::Canceled));
  EXPECT_FALSE(buffered.Recv(ctx));
}

TEST(Channel, RendezvousSendWaitsForReceiver) {
  Channel<int> ch;
  std::atomic<bool> sent = false;
  std::jthread t([&] {
    EXPECT_TRUE(ch.Send(Context(), 7).ok());
    sent = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(sent);
  auto v = ch.Recv();
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, 7);
  // Recv() can return before the sender has woken and set the flag, so the thread is joined before
  // the check.
  t.join();
  EXPECT_TRUE(sent);
}

TEST(Channel, CancelledSendIsWithdrawn) {
  Channel<int> ch;
  auto [ctx, cancel] = context::WithTimeout(context::Background(), 20ms);
  // No receiver comes, so Send() queues the 1, times out, finds its ticket still in the queue and
  // erases it.
  EXPECT_TRUE(errors::Is(ch.Send(ctx, 1), context::DeadlineExceeded));
  ch.Close();
  // On a closed channel Recv() hands out whatever is queued without blocking, so an empty result
  // proves that the 1 is gone.
  EXPECT_FALSE(ch.Recv());  // nothing left behind
}

TEST(Channel, BufferedDrainsAfterClose) {
  Channel<std::string> ch(2);
  EXPECT_TRUE(ch.Send(Context(), "a").ok());
  EXPECT_TRUE(ch.Send(Context(), "b").ok());
  ch.Close();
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
  ASSERT_TRUE(sem.Acquire(Context(), 2).ok());
  EXPECT_FALSE(sem.TryAcquire(1));
  auto [ctx, cancel] = context::WithTimeout(context::Background(), 10ms);
  // The failed Acquire() leaves the count at 2, so the release below brings it to 1 and the last
  // Acquire() fits: 1 + 1 <= 2.
  EXPECT_TRUE(errors::Is(sem.Acquire(ctx, 1), context::DeadlineExceeded));
  std::jthread t([&] {
    std::this_thread::sleep_for(10ms);
    sem.Release(1);
  });
  EXPECT_TRUE(sem.Acquire(Context(), 1).ok());
}

}  // namespace
}  // namespace jovix::platform::sync
