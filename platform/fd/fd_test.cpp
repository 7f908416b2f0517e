/*
 * Checks that a descriptor is closed exactly when its last owner lets go, through moves, release
 * and reset.
 */
#include "platform/fd/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <utility>

namespace jovix::platform::fd {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Fd, ClosesOnceWhateverPathItTakes) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  {
    Fd a(p[0]);
    Fd b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), p[0]);
    Fd c(p[1]);
    c = std::move(b);  // closes the write end, takes the read end
    EXPECT_FALSE(IsOpen(p[1]));
    EXPECT_TRUE(IsOpen(p[0]));
    int raw = c.release();
    EXPECT_FALSE(c);
    // Takes the descriptor back, so the end of the block closes it.
    c.reset(raw);
  }
  EXPECT_FALSE(IsOpen(p[0]));
}

}  // namespace
}  // namespace jovix::platform::fd
