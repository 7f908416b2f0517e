/*
 * Serves a small HTTP index on loopback from one background thread. Start binds the socket, opens
 * a stop pipe and launches the thread; Loop accepts connections and Serve answers them one at a
 * time. Both wait through WaitReadable, which also watches the pipe, and that is how the
 * destructor ends the thread. The listening socket and the pipe must stay open until the thread
 * has been joined.
 */
#include "cmd/jovix/profiling.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "cmd/jovix/threads.h"

namespace jovix::entry {
namespace {

constexpr int kRequestTimeoutMs = 5000;
constexpr size_t kMaxRequest = 8192;

std::string LogTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
  return buf;
}

// Sockets are written with send, so that a gone peer raises no SIGPIPE.
void WriteAll(int fd, const std::string& s, bool socket) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = socket ? ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL)
                       : ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Changes the first letter only: "Address already in use" becomes "address already in use" in the
// log line.
std::string Lower(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] + 32);
  return s;
}

std::string Response(int status, const std::string& body) {
  const char* reason = status == 200 ? "OK" : "Not Found";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string Answer(const std::string& request) {
  // "GET /path HTTP/1.1"
  size_t sp1 = request.find(' ');
  size_t sp2 = sp1 == std::string::npos ? std::string::npos : request.find(' ', sp1 + 1);
  // With either space missing the path is empty and the answer is 404. The query is cut off next,
  // so "/debug/pprof/goroutine?debug=1" matches the goroutine page; without a '?' find gives npos
  // and substr keeps the whole path.
  std::string path = sp2 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
  path = path.substr(0, path.find('?'));
  if (path == "/debug/pprof/" || path == "/debug/pprof") {
    return Response(200, "/debug/pprof/\n\nthreads: " + std::to_string(ThreadCount()) +
                             "\n\nProfiles:\n  goroutine  the threads of the process\n");
  }
  if (path == "/debug/pprof/goroutine") {
    return Response(200, "threads: " + std::to_string(ThreadCount()) + "\n" + ThreadList());
  }
  return Response(404, "404 page not found\n");
}

}  // namespace

struct ProfilingServer::Impl {
  int listenFd = -1;
  int stopRead = -1;
  int stopWrite = -1;
  uint16_t port = 0;
  std::jthread thread;

  // Waits for fd to be readable; false when stopping or on timeout.
  bool WaitReadable(int fd, int timeoutMs) const {
    // The stop byte is never read, so once written the pipe stays readable and later waits return
    // false too. The pipe is tested before success is reported, so stopping wins when both are
    // ready.
    pollfd p[2] = {{fd, POLLIN, 0}, {stopRead, POLLIN, 0}};
    while (true) {
      int r = ::poll(p, 2, timeoutMs);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      if (p[1].revents) return false;
      return true;
    }
  }

  void Serve(int conn) const {
    std::string req;
    char buf[1024];
    // Reads until the blank line that ends the headers. A peer that closes early or a request that
    // reaches the limit is still answered from what arrived; a timeout or a stop returns without
    // an answer.
    while (req.find("\r\n\r\n") == std::string::npos && req.size() < kMaxRequest) {
      if (!WaitReadable(conn, kRequestTimeoutMs)) return;
      ssize_t n = ::recv(conn, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      req.append(buf, static_cast<size_t>(n));
    }
    WriteAll(conn, Answer(req), true);
  }

  void Loop() const {
    // No timeout here, so the loop ends on a stop or a failed poll.
    while (WaitReadable(listenFd, -1)) {
      int conn = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      Serve(conn);
      ::close(conn);
    }
  }
};

std::unique_ptr<ProfilingServer> ProfilingServer::Start(uint16_t port, int errFd) {
  auto impl = std::make_unique<Impl>();
  std::string addr = "127.0.0.1:" + std::to_string(port);
  auto fail = [&](const char* op, int err) -> std::unique_ptr<ProfilingServer> {
    WriteAll(errFd,
             LogTime() + " listen tcp " + addr + ": " + op + ": " + Lower(std::strerror(err)) +
                 "\n",
             false);
    return nullptr;
  };
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail("socket", errno);
  impl->listenFd = fd;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    // Saved first because close may change errno.
    int e = errno;
    ::close(fd);
    return fail("bind", e);
  }
  if (::listen(fd, 16) != 0) {
    int e = errno;
    ::close(fd);
    return fail("listen", e);
  }
  // Port 0 lets the kernel choose, so the real port is read back from the socket.
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  impl->port = ntohs(sa.sin_port);
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(fd);
    return fail("pipe", e);
  }
  impl->stopRead = p[0];
  impl->stopWrite = p[1];
  // The thread's pointer stays valid when impl is moved, since the move passes on ownership and
  // leaves the object in place. The thread starts last, when the descriptors that Loop reads are
  // set.
  Impl* raw = impl.get();
  impl->thread = std::jthread([raw] { raw->Loop(); });
  return std::unique_ptr<ProfilingServer>(new ProfilingServer(std::move(impl)));
}

ProfilingServer::ProfilingServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ProfilingServer::~ProfilingServer() {
  char b = 's';
  ssize_t n = ::write(impl_->stopWrite, &b, 1);
  (void)n;
  // Joins before the closes below, as the thread may still be using these descriptors.
  if (impl_->thread.joinable()) impl_->thread.join();
  ::close(impl_->listenFd);
  ::close(impl_->stopRead);
  ::close(impl_->stopWrite);
}

uint16_t ProfilingServer::Port() const { return impl_->port; }

}  // namespace jovix::entry
