// Socket plumbing for the STUN transports: an owned descriptor, IPv4
// resolution, and waits on a descriptor that a Context can cut short.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/fd/fd.h"

namespace jovix::platform::stun::internal {

using Clock = std::chrono::steady_clock;

using Fd = platform::fd::Fd;

// The error a wait reports when its time ran out (the context did not end).
extern const Error ErrWaitTimeout;

// "os error text" for the current errno, prefixed by op.
Error Errno(const std::string& op, int err);

Result<sockaddr_in> ResolveIPv4(const std::string& host, uint16_t port, bool udp);
std::string AddrText(const sockaddr_in& a);

// Waits until fd is ready for events (POLLIN/POLLOUT), the deadline passes
// (ErrWaitTimeout) or ctx ends (its error). A socket error counts as ready.
Error WaitFd(const Context& ctx, int fd, short events, std::optional<Clock::time_point> until);

// A non-blocking socket of the given type, close-on-exec.
Result<Fd> Socket(int type);
// Connects a non-blocking TCP socket within the deadline.
Result<Fd> ConnectTCP(const Context& ctx, const sockaddr_in& addr, Clock::time_point until);

// The earlier of until and ctx's deadline.
Clock::time_point Earliest(const Context& ctx, Clock::time_point until);

}  // namespace jovix::platform::stun::internal
