#include "tests/interop/webrtc/peer_lib.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>

#include <openssl/evp.h>

namespace jovix::testpeer {

namespace errors = platform::errors;
namespace context = platform::context;

namespace {

Result<sockaddr_in> ParseAddr(const std::string& hostport) {
  auto colon = hostport.rfind(':');
  if (colon == std::string::npos) return errors::New("bad address " + hostport);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(std::stoi(hostport.substr(colon + 1))));
  if (inet_pton(AF_INET, hostport.substr(0, colon).c_str(), &sa.sin_addr) != 1) {
    return errors::New("bad address " + hostport);
  }
  return sa;
}

// Reads errno, so it has to run before another system call can change it.
Error Sys(const std::string& what) { return errors::New(what + ": " + std::strerror(errno)); }

}  // namespace

// The descriptor is released only here. Close merely shuts the connection down, so the number
// cannot be reused while another thread is still reading from it.
TcpStream::~TcpStream() {
  Close();
  ::close(fd_);
}

// A result of 0 means that the other side has closed; Signal::Next turns it into an error.
Result<size_t> TcpStream::Read(std::span<char> buf) {
  while (true) {
    ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return Sys("read");
  }
}

Error TcpStream::Write(std::span<const char> data) {
  size_t off = 0;
  while (off < data.size()) {
    // The kernel may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed
    // connection return an error where SIGPIPE would end the process.
    ssize_t n = ::send(fd_, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Sys("write");
    }
    off += static_cast<size_t>(n);
  }
  return {};
}

void TcpStream::Close() {
  // Shutting down wakes a recv blocked in another thread, which is how the signalling reader gets
  // stopped. Runs once, although the destructor calls Close again.
  std::call_once(closed_, [this] { ::shutdown(fd_, SHUT_RDWR); });
}

// Tries a fresh socket each round, waiting up to 200 ms for the connection and then 100 ms before
// the next try, so the listener may start later. Connecting without blocking lets the loop notice
// an expired context.
Result<std::unique_ptr<TcpStream>> DialTcp(const Context& ctx, const std::string& hostport) {
  auto sa = ParseAddr(hostport);
  if (!sa.ok()) return sa.error();
  while (!ctx.Done()) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Sys("socket");
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&*sa), sizeof(*sa));
    if (rc < 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      // A refused connection also makes the socket ready, so SO_ERROR has to tell success from
      // failure.
      if (::poll(&p, 1, 200) == 1) {
        int err = 0;
        socklen_t len = sizeof(err);
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        rc = err == 0 ? 0 : -1;
      } else {
        rc = -1;
      }
    }
    // Blocking mode is restored first, because TcpStream would report a socket that is merely not
    // ready as an error.
    if (rc == 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      return std::make_unique<TcpStream>(fd);
    }
    ::close(fd);
    ctx.WaitFor(std::chrono::milliseconds(100));
  }
  return errors::Wrap(ctx.Err(), "dial " + hostport);
}

Result<std::unique_ptr<TcpStream>> AcceptTcp(const Context& ctx, const std::string& hostport) {
  auto sa = ParseAddr(hostport);
  if (!sa.ok()) return sa.error();
  int lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (lfd < 0) return Sys("socket");
  int one = 1;
  ::setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  if (::bind(lfd, reinterpret_cast<const sockaddr*>(&*sa), sizeof(*sa)) < 0 ||
      ::listen(lfd, 1) < 0) {
    Error e = Sys("listen " + hostport);
    ::close(lfd);
    return e;
  }
  while (!ctx.Done()) {
    pollfd p{lfd, POLLIN, 0};
    if (::poll(&p, 1, 200) == 1) {
      int fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
      ::close(lfd);
      if (fd < 0) return Sys("accept");
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      return std::make_unique<TcpStream>(fd);
    }
  }
  ::close(lfd);
  return errors::Wrap(ctx.Err(), "accept");
}

std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  out.reserve(s.size() * 2);
  // The unsigned type keeps c >> 4 within 0 to 15; a negative char would index outside the digits.
  // Byte 0xAF becomes "af".
  for (unsigned char c : s) {
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 15]);
  }
  return out;
}

std::string Unhex(const std::string& s) {
  std::string out;
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16)));
  return out;
}

std::string Sha256Hex(const std::string& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
  return Hex(std::string(reinterpret_cast<char*>(md), len));
}

// The lock keeps lines whole when the candidate callback and the reader thread both send. A
// payload must contain no newline, which is why SDP text travels as hex.
Error Signal::Send(const std::string& kind, const std::string& payload) {
  std::string line = kind + " " + payload + "\n";
  std::lock_guard lk(wmu_);
  return s_->Write(line);
}

// Bytes after the newline stay in buf_ for the next call. The line "sdp offer 763d" gives kind
// "sdp" and payload "offer 763d". buf_ has no lock, so only one thread may call this.
Result<std::pair<std::string, std::string>> Signal::Next() {
  while (true) {
    auto nl = buf_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buf_.substr(0, nl);
      buf_.erase(0, nl + 1);
      auto sp = line.find(' ');
      if (sp == std::string::npos) return std::make_pair(line, std::string());
      return std::make_pair(line.substr(0, sp), line.substr(sp + 1));
    }
    char tmp[4096];
    auto n = s_->Read(tmp);
    if (!n.ok()) return n.error();
    if (*n == 0) return errors::New("signalling closed");
    buf_.append(tmp, *n);
  }
}

Negotiation::~Negotiation() { sig_.Close(); }

Error Negotiation::SendDescription(const std::string& type, const std::string& sdp) {
  std::lock_guard lk(cand_mu_);
  if (Error e = sig_.Send("sdp", type + " " + Hex(sdp)); !e.ok()) return e;
  described_ = true;
  for (const auto& c : held_) {
    if (Error e = sig_.Send("cand", c); !e.ok()) return e;
  }
  held_.clear();
  return {};
}

Error Negotiation::Run(const Context& ctx) {
  pc_.OnLocalCandidate([this](const std::string& c) {
    std::lock_guard lk(cand_mu_);
    if (described_) {
      (void)sig_.Send("cand", c);
    } else {
      held_.push_back(c);
    }
  });
  reader_ = std::jthread([this, ctx] {
    while (true) {
      auto msg = sig_.Next();
      if (!msg.ok()) return;
      auto& [kind, payload] = *msg;
      Error err;
      if (kind == "cand") {
        err = pc_.AddRemoteCandidate(payload);
      } else if (kind == "sdp") {
        auto sp = payload.find(' ');
        rtc::SessionDescription d{payload.substr(0, sp), Unhex(payload.substr(sp + 1))};
        err = pc_.SetRemoteDescription(ctx, d);
        if (err.ok() && !offerer_) {
          auto ans = pc_.CreateAnswer(ctx);
          if (!ans.ok()) err = ans.error();
          if (err.ok()) err = pc_.SetLocalDescription(ctx, *ans);
          if (err.ok()) err = SendDescription(ans->type, ans->sdp);
        }
      }
      if (!err.ok()) {
        std::lock_guard lk(mu_);
        if (failure_.ok()) failure_ = err;
      }
    }
  });
  if (offerer_) {
    auto offer = pc_.CreateOffer(ctx);
    if (!offer.ok()) return offer.error();
    if (Error e = pc_.SetLocalDescription(ctx, *offer); !e.ok()) return e;
    if (Error e = SendDescription(offer->type, offer->sdp); !e.ok()) return e;
  }
  Error err = pc_.WaitConnected(ctx);
  std::lock_guard lk(mu_);
  if (!failure_.ok()) return failure_;
  return err;
}

Error SendFlowControlled(const Context& ctx, rtc::DataChannel& ch, const std::string& data,
                         size_t message_size) {
  constexpr uint64_t kHigh = 1 << 20, kLow = 512 * 1024;
  struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    bool low = false;
  };
  auto gate = std::make_shared<Gate>();
  ch.SetBufferedAmountLowThreshold(kLow);
  ch.OnBufferedAmountLow([gate] {
    {
      std::lock_guard lk(gate->mu);
      gate->low = true;
    }
    gate->cv.notify_all();
  });
  for (size_t off = 0; off < data.size(); off += message_size) {
    size_t n = std::min(message_size, data.size() - off);
    if (ch.BufferedAmount() + n >= kHigh) {
      std::unique_lock lk(gate->mu);
      gate->low = false;
      while (!gate->low && ch.BufferedAmount() > kLow && !ctx.Done()) {
        gate->cv.wait_for(lk, std::chrono::milliseconds(50));
      }
      if (ctx.Done()) return ctx.Err();
    }
    if (Error e = ch.Send(std::string_view(data.data() + off, n)); !e.ok()) return e;
  }
  ch.OnBufferedAmountLow(nullptr);
  return {};
}

}  // namespace jovix::testpeer
