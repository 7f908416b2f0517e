/*
 * Gives blocking reads and writes over a non-blocking socket: Read and Write try the system call
 * first and, when the socket is not ready, sleep in Wait until it is or the Context ends, then try
 * again. Close sets the shared closed_ flag and shuts the socket down, which wakes a sleeping call
 * so that its loop sees the flag.
 */
#include "platform/yamux/fd_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace jovix::platform::yamux {

namespace {
Error Errno(const char* op, int e) {
  return errors::New(std::string(op) + ": " + std::strerror(e));
}
const Error ErrFdClosed = errors::New("use of closed connection");
}  // namespace

FdStream::FdStream(int fd) : fd_(fd) {
  int fl = fcntl(fd_, F_GETFL);
  if (fl >= 0) fcntl(fd_, F_SETFL, fl | O_NONBLOCK);
}

FdStream::~FdStream() {
  if (fd_ >= 0) ::close(fd_);
}

Error FdStream::Close() {
  // The descriptor stays open until destruction, so its number cannot be reused while another
  // thread is still in recv, send or poll.
  if (!closed_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
  return {};
}

Error FdStream::Wait(const Context& ctx, short events) {
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) return Errno("eventfd", errno);
  // The eventfd stays readable once written, so a cancel that lands just before poll starts still
  // wakes it.
  auto reg = ctx.OnDone([wake] {
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake, &one, sizeof one);
  });
  Error err;
  for (;;) {
    pollfd p[2] = {{fd_, events, 0}, {wake, POLLIN, 0}};
    int n = ::poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = Errno("poll", errno);
    else if (p[1].revents) err = ctx.Err();
    break;
  }
  // Dropped before the close, because the callback writes to this descriptor.
  reg.reset();
  ::close(wake);
  return err;
}

Result<size_t> FdStream::Read(const Context& ctx, std::span<uint8_t> buf) {
  for (;;) {
    if (closed_) return ErrFdClosed;
    if (ctx.Done()) return ctx.Err();
    auto n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n > 0) return size_t(n);
    // Our own shutdown also makes recv return 0; closed_ tells it from the peer's end of data.
    if (n == 0) return closed_ ? ErrFdClosed : ErrEOF;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Errno("read", errno);
    if (auto e = Wait(ctx, POLLIN); !e.ok()) return e;
  }
}

Error FdStream::Write(const Context& ctx, std::span<const uint8_t> buf) {
  size_t off = 0;
  while (off < buf.size()) {
    if (closed_) return ErrFdClosed;
    if (ctx.Done()) return ctx.Err();
    auto n = ::send(fd_, buf.data() + off, buf.size() - off, MSG_NOSIGNAL);
    if (n > 0) {
      off += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Errno("write", errno);
    if (auto e = Wait(ctx, POLLOUT); !e.ok()) return e;
  }
  return {};
}

}  // namespace jovix::platform::yamux
