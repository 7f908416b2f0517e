/*
 * Gives each local end of a tunnel a blocking Read that another thread can end. Standard input is
 * polled together with a wake pipe, while connected sockets and the UDP listener are woken by
 * shutdown and closed only in the destructor. For UDP, one reader thread receives every datagram,
 * finds or creates the sender's session under the listener's lock and queues the datagram there.
 * Accept hands out the new sessions, and they reply through the listener's own socket, so answers
 * come from the port the sender addressed.
 */
#include "service/cli/cmd/tunnel_conn.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace jovix::cmd {

namespace errors = platform::errors;

namespace {

std::string lowerFirst(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

// The default argument reads errno at the point of the call, so call this before a cleanup such as
// close can overwrite errno.
Error sysError(const std::string& op, int err = errno) {
  return errors::New(op + ": " + lowerFirst(std::strerror(err)));
}

sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

uint16_t boundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

}  // namespace

stoppableReader::stoppableReader(int fd) : fd_(fd) {
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
}

stoppableReader::~stoppableReader() {
  if (wake_[0] >= 0) ::close(wake_[0]);
  if (wake_[1] >= 0) ::close(wake_[1]);
}

void stoppableReader::Stop() {
  // The byte is never read back, so the pipe stays readable and later Reads end as well.
  if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
}

Result<size_t> stoppableReader::Read(std::span<char> buf) {
  for (;;) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int n = ::poll(p, wake_[0] >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return sysError("poll");
    }
    // The wake pipe is looked at before the data, so input that arrives together with Stop stays
    // unread.
    if (wake_[0] >= 0 && (p[1].revents & POLLIN)) return size_t{0};
    if (p[0].revents == 0) continue;
    ssize_t r = ::read(fd_, buf.data(), buf.size());
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return sysError("read");
    }
    return static_cast<size_t>(r);
  }
}

stdioConn::stdioConn() : in_(STDIN_FILENO) {}

Result<size_t> stdioConn::Write(std::string_view data) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(STDOUT_FILENO, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return sysError("write /dev/stdout");
    }
    off += static_cast<size_t>(n);
  }
  return data.size();
}

socketConn::~socketConn() { ::close(fd_); }

Result<size_t> socketConn::Read(std::span<char> buf) {
  for (;;) {
    ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return sysError("read");
  }
}

Result<size_t> socketConn::Write(std::string_view data) {
  size_t off = 0;
  while (off < data.size()) {
    // send may take fewer bytes than asked, so off advances until the whole view is out.
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE that would end
    // the process.
    ssize_t n = ::send(fd_, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return sysError("write");
    }
    off += static_cast<size_t>(n);
  }
  return data.size();
}

// The descriptor stays reserved until the destructor: closing it here would let the kernel give
// its number to a new file while another thread still uses fd_ in recv.
Error socketConn::Close() {
  ::shutdown(fd_, SHUT_RDWR);
  return {};
}

Result<std::unique_ptr<tcpListener>> tcpListener::Listen(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return sysError("socket");
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = loopback(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    Error err = sysError("listen tcp 127.0.0.1:" + std::to_string(port));
    ::close(fd);
    return err;
  }
  return std::unique_ptr<tcpListener>(new tcpListener(fd, boundPort(fd)));
}

tcpListener::~tcpListener() { ::close(fd_); }

Result<std::unique_ptr<socketConn>> tcpListener::Accept() {
  for (;;) {
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c >= 0) return std::make_unique<socketConn>(c);
    if (errno == EINTR || errno == ECONNABORTED) continue;
    return sysError("accept tcp 127.0.0.1:" + std::to_string(port_));
  }
}

Result<std::shared_ptr<udpListener>> udpListener::Listen(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return sysError("socket");
  sockaddr_in a = loopback(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    Error err = sysError("bind");
    ::close(fd);
    return err;
  }
  std::shared_ptr<udpListener> l(new udpListener(fd, boundPort(fd)));
  // The thread starts only once a shared_ptr owns the listener, because readLoop calls
  // weak_from_this. It captures a raw pointer so that it does not keep the listener alive.
  l->reader_ = std::thread([raw = l.get()] { raw->readLoop(); });
  return l;
}

udpListener::~udpListener() {
  Close();
  if (reader_.joinable()) reader_.join();
  ::close(fd_);
}

void udpListener::Close() {
  {
    std::lock_guard lk(mu_);
    if (closed_) return;
    closed_ = true;
  }
  ::shutdown(fd_, SHUT_RDWR);
  cv_.notify_all();
}

void udpListener::readLoop() {
  // 65536 bytes exceed the largest UDP payload over IPv4, so no datagram is cut short here.
  std::vector<char> buf(65536);
  for (;;) {
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    ssize_t n =
        ::recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    {
      std::lock_guard lk(mu_);
      // shutdown wakes recvfrom without a real datagram, so closed_ is tested before n is looked
      // at.
      if (closed_) return;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      Close();
      return;
    }
    std::shared_ptr<udpConn> c;
    {
      std::lock_guard lk(mu_);
      // The raw address bytes are the key. from is zeroed on each round so that unused bytes
      // compare equal, and udpConn::key rebuilds the same string for forget.
      std::string key(reinterpret_cast<const char*>(&from), len);
      auto it = conns_.find(key);
      if (it != conns_.end()) c = it->second.lock();
      if (!c) {
        // The map keeps only a weak reference, so a session lives as long as its user holds it;
        // until Accept hands it over, accepted_ holds the strong one.
        c.reset(new udpConn(weak_from_this(), from, len));
        conns_[key] = c;
        accepted_.push_back(c);
        cv_.notify_all();
      }
    }
    c->Deliver(std::string(buf.data(), static_cast<size_t>(n)));
  }
}

Result<std::shared_ptr<udpConn>> udpListener::Accept() {
  std::unique_lock lk(mu_);
  cv_.wait(lk, [&] { return closed_ || !accepted_.empty(); });
  if (closed_) return errors::New("use of closed network connection");
  auto c = accepted_.front();
  accepted_.pop_front();
  return c;
}

void udpListener::forget(const std::string& key) {
  std::lock_guard lk(mu_);
  conns_.erase(key);
}

udpConn::~udpConn() { (void)Close(); }

std::string udpConn::key() const {
  return std::string(reinterpret_cast<const char*>(&addr_), len_);
}

void udpConn::Deliver(std::string datagram) {
  {
    std::lock_guard lk(mu_);
    if (closed_) return;
    q_.push_back(std::move(datagram));
  }
  cv_.notify_all();
}

Error udpConn::SetReadDeadline(Clock::time_point t) {
  {
    std::lock_guard lk(mu_);
    if (closed_) return errors::New("use of closed network connection");
    deadline_ = t;
  }
  // A Read already waiting takes the new deadline.
  cv_.notify_all();
  return {};
}

Result<size_t> udpConn::Read(std::span<char> buf) {
  std::unique_lock lk(mu_);
  for (;;) {
    // Queued datagrams are served before a close or a passed deadline counts; an empty queue after
    // Close gives 0, the end of the stream.
    if (closed_ || !q_.empty()) break;
    if (!deadline_) {
      cv_.wait(lk);
      continue;
    }
    if (Clock::now() >= *deadline_) return errors::New("read udp: i/o timeout");
    cv_.wait_until(lk, *deadline_);
  }
  if (q_.empty()) return size_t{0};
  std::string d = std::move(q_.front());
  q_.pop_front();
  // One Read takes one datagram, and what does not fit in buf is dropped: a datagram of 100 bytes
  // read into 64 returns 64, and the other 36 are gone.
  size_t n = std::min(d.size(), buf.size());
  std::memcpy(buf.data(), d.data(), n);
  return n;
}

Result<size_t> udpConn::Write(std::string_view data) {
  auto l = l_.lock();
  if (!l) return errors::New("write udp: use of closed network connection");
  ssize_t n = ::sendto(l->fd_, data.data(), data.size(), 0,
                       reinterpret_cast<const sockaddr*>(&addr_), len_);
  if (n < 0) return sysError("write udp");
  return static_cast<size_t>(n);
}

Error udpConn::Close() {
  {
    std::lock_guard lk(mu_);
    if (closed_) return {};
    closed_ = true;
  }
  cv_.notify_all();
  // A later datagram from this address starts a new session.
  if (auto l = l_.lock()) l->forget(key());
  return {};
}

Result<size_t> deadlineConn::Read(std::span<char> buf) {
  // SetReadDeadline fails on a closed session, so here, unlike in udpConn::Read, datagrams still
  // queued at Close are not read.
  if (Error err = Conn->SetReadDeadline(udpConn::Clock::now() + timeout); !err.ok()) {
    return errors::Wrap(err, "set read deadline");
  }
  return Conn->Read(buf);
}

}  // namespace jovix::cmd
