#include "pkg/wsnet/listen_dial.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace jovix::wsnet {

namespace errors = platform::errors;

namespace {

// Splits host:port (the host may be bracketed).
bool SplitHostPort(std::string_view addr, std::string& host, std::string& port) {
  size_t colon = addr.rfind(':');
  if (colon == std::string_view::npos) return false;
  host = std::string(addr.substr(0, colon));
  port = std::string(addr.substr(colon + 1));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return true;
}

// The system's text for err, lower-case like the rest of our error texts.
std::string ErrText(int err) {
  std::string t = std::strerror(err);
  if (!t.empty() && t[0] >= 'A' && t[0] <= 'Z') t[0] = static_cast<char>(t[0] - 'A' + 'a');
  return t;
}

// "ip:port", the IPv6 form bracketed.
std::string AddrText(const addrinfo& a) {
  char ip[INET6_ADDRSTRLEN] = {};
  uint16_t port = 0;
  if (a.ai_family == AF_INET6) {
    const auto* s6 = reinterpret_cast<const sockaddr_in6*>(a.ai_addr);
    ::inet_ntop(AF_INET6, &s6->sin6_addr, ip, sizeof ip);
    port = ntohs(s6->sin6_port);
    return "[" + std::string(ip) + "]:" + std::to_string(port);
  }
  const auto* s4 = reinterpret_cast<const sockaddr_in*>(a.ai_addr);
  ::inet_ntop(AF_INET, &s4->sin_addr, ip, sizeof ip);
  port = ntohs(s4->sin_port);
  return std::string(ip) + ":" + std::to_string(port);
}

// Waits for a non-blocking connect to finish, or for ctx to end.
int WaitConnect(const Context& ctx, int fd) {
  // The poll below has no timeout; a write to this eventfd is how the end of ctx interrupts it.
  int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) return errno;
  auto reg = ctx.OnDone([wake] {
    uint64_t one = 1;
    (void)!::write(wake, &one, sizeof one);
  });
  int result = 0;
  while (true) {
    pollfd p[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
    int n = ::poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = errno;
      break;
    }
    // Checked before the socket, so an ended context wins even when the connect finished in the
    // same poll.
    if (p[1].revents != 0) {
      result = ECANCELED;
      break;
    }
    // A writable socket only means that the connect is over; SO_ERROR holds its outcome, 0 for
    // success.
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    result = err;
    break;
  }
  // Dropped before the descriptor it writes to is closed; in the other order a late callback could
  // write into a reused descriptor number.
  reg.reset();
  ::close(wake);
  return result;
}

}  // namespace

netConn::~netConn() {
  (void)Close();  // only shuts the socket down; it cannot fail
  ::close(fd_);
}

Result<size_t> netConn::Read(std::span<char> buf) {
  while (true) {
    ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    // After Close a failing recv counts as the end of the stream, so a copy stops without
    // reporting an error.
    if (closed_.load()) return size_t{0};
    return errors::New("read: " + ErrText(errno));
  }
}

Result<size_t> netConn::Write(std::string_view data) {
  size_t done = 0;
  // Empty data still enters the loop once, which for UDP sends an empty datagram; the break below
  // then ends it. Longer data repeats until a partial send is completed.
  while (done < data.size() || data.empty()) {
    // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE; otherwise SIGPIPE could end the
    // process.
    ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errors::New("write: " + ErrText(errno));
    done += static_cast<size_t>(n);
    if (data.empty()) break;
  }
  return done;
}

Error netConn::Close() {
  // shutdown wakes a blocked recv or send; the descriptor goes with the object.
  if (!closed_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
  return {};
}

Result<std::unique_ptr<netConn>> dialNetwork(const Context& ctx, std::string_view network,
                                             std::string_view address) {
  const std::string net(network);
  auto fail = [&](const std::string& why) {
    return errors::Make<netOpError>("dial", net,
                                    "dial " + net + " " + std::string(address) + ": " + why);
  };
  int family = AF_UNSPEC;
  int type = 0;
  if (net == "tcp" || net == "tcp4" || net == "tcp6") {
    type = SOCK_STREAM;
  } else if (net == "udp" || net == "udp4" || net == "udp6") {
    type = SOCK_DGRAM;
  } else {
    return errors::Make<netOpError>("dial", net, "dial " + net + ": unknown network " + net);
  }
  if (net.back() == '4') family = AF_INET;
  if (net.back() == '6') family = AF_INET6;
  std::string host, port;
  if (!SplitHostPort(address, host, port)) return fail("missing port in address");

  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = type;
  addrinfo* res = nullptr;
  int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
  if (rc != 0 || res == nullptr) {
    std::string why = rc == EAI_NONAME || rc == EAI_NODATA ? "no such host" : ::gai_strerror(rc);
    return errors::Make<netOpError>("dial", net, "dial " + net + ": lookup " + host + ": " + why);
  }
  std::vector<addrinfo> addrs;
  for (addrinfo* a = res; a != nullptr; a = a->ai_next) addrs.push_back(*a);
  // Like a serial dial: the first failure is the one reported.
  int first = 0;
  std::string firstAddr;
  auto note = [&](int err, const addrinfo& a) {
    if (first != 0) return;
    first = err;
    firstAddr = AddrText(a);
  };
  for (const auto& a : addrs) {
    if (ctx.Done()) break;
    int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
    if (fd < 0) {
      note(errno, a);
      continue;
    }
    int err = 0;
    if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
      err = errno == EINPROGRESS ? WaitConnect(ctx, fd) : errno;
    }
    if (err == 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      ::freeaddrinfo(res);
      return std::make_unique<netConn>(fd);
    }
    ::close(fd);
    note(err, a);
  }
  ::freeaddrinfo(res);
  if (first == 0) return fail(!ctx.Err().ok() ? ctx.Err().text() : "no address");
  return errors::Make<netOpError>("dial", net,
                                  "dial " + net + " " + firstAddr + ": connect: " + ErrText(first));
}

}  // namespace jovix::wsnet
