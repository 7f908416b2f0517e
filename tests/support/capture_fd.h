// Everything written to a file descriptor (standard error by default) while a
// function runs, for tests of code that reports there. Header-only.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fd/fd.h"

namespace jovix::tests_support {

// A reader drains the pipe while fn runs, so output of any size gets through.
inline std::string CaptureFd(const std::function<void()>& fn, int fd = STDERR_FILENO) {
  using platform::fd::Fd;
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    fn();
    return "";
  }
  Fd read_end(p[0]), write_end(p[1]);
  std::string got;
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(read_end.get(), buf, sizeof buf)) > 0) {
      got.append(buf, static_cast<size_t>(n));
    }
  });
  std::fflush(nullptr);
  Fd saved(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!saved || ::dup2(write_end.get(), fd) < 0) ADD_FAILURE() << "dup2: " << std::strerror(errno);
  fn();
  std::fflush(nullptr);
  if (saved) ::dup2(saved.get(), fd);
  write_end.reset();
  reader.join();
  return got;
}

}  // namespace jovix::tests_support
