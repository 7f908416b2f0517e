#include "platform/term/term.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace jovix::platform::term {

namespace {
Error Errno(const char* op) {
  int e = errno;
  return errors::New(std::string(op) + ": " + std::strerror(e));
}
}  // namespace

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::string Paint(std::string_view text, int attr) {
  std::string out = "\x1b[" + std::to_string(attr) + "m";
  out.append(text);
  out += "\x1b[0m";
  return out;
}

Result<RawMode> RawMode::Enable(int fd) {
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) return Errno("read terminal settings");
  termios raw = saved;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) return Errno("set raw terminal mode");
  return RawMode(fd, saved);
}

RawMode::RawMode(RawMode&& other) noexcept : fd_(other.fd_), saved_(other.saved_) { other.fd_ = -1; }

RawMode& RawMode::operator=(RawMode&& other) noexcept {
  if (this != &other) {
    (void)Restore();
    fd_ = other.fd_;
    saved_ = other.saved_;
    other.fd_ = -1;
  }
  return *this;
}

RawMode::~RawMode() { (void)Restore(); }

Error RawMode::Restore() {
  if (fd_ < 0) return {};
  int fd = fd_;
  fd_ = -1;
  if (::tcsetattr(fd, TCSANOW, &saved_) != 0) return Errno("restore terminal settings");
  return {};
}

void WriteAll(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    s.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace jovix::platform::term
