// The local ends a tunnel joins to its workspace streams: the process's
// standard input and output, a TCP socket, and the sessions of a loopback UDP
// listener that hands out one connection per remote address.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "lib/xio/xio.h"
#include "platform/errors/errors.h"

namespace jovix::cmd {

// Reads one descriptor until Stop; a read blocked in poll returns the end of
// the stream once stopped, so a thread reading standard input can be joined.
class stoppableReader : public xio::Reader {
 public:
  explicit stoppableReader(int fd);
  ~stoppableReader() override;
  Result<size_t> Read(std::span<char> buf) override;
  void Stop();

 private:
  int fd_;
  int wake_[2] = {-1, -1};
};

// Standard input and output as a connection; Close does nothing.
class stdioConn : public xio::ReadWriteCloser {
 public:
  stdioConn();
  Result<size_t> Read(std::span<char> buf) override { return in_.Read(buf); }
  Result<size_t> Write(std::string_view data) override;
  Error Close() override { return {}; }
  // Makes a pending and every later Read return the end of the stream.
  void StopReading() { in_.Stop(); }

 private:
  stoppableReader in_;
};

// A connected socket; Close shuts it down (waking blocked calls), the
// descriptor itself goes with the object.
class socketConn : public xio::ReadWriteCloser {
 public:
  explicit socketConn(int fd) : fd_(fd) {}
  ~socketConn() override;
  Result<size_t> Read(std::span<char> buf) override;
  Result<size_t> Write(std::string_view data) override;
  Error Close() override;

 private:
  int fd_;
};

// A TCP listener on 127.0.0.1.
class tcpListener {
 public:
  static Result<std::unique_ptr<tcpListener>> Listen(uint16_t port);
  ~tcpListener();
  Result<std::unique_ptr<socketConn>> Accept();
  uint16_t Port() const { return port_; }

 private:
  explicit tcpListener(int fd, uint16_t port) : fd_(fd), port_(port) {}
  int fd_;
  uint16_t port_;
};

class udpListener;

// One remote address's datagrams. A Read waits until the read deadline, if
// one is set, and then fails with a timeout.
class udpConn : public xio::ReadWriteCloser {
 public:
  using Clock = std::chrono::steady_clock;

  ~udpConn() override;
  Result<size_t> Read(std::span<char> buf) override;
  Result<size_t> Write(std::string_view data) override;
  Error Close() override;
  // Fails once the connection is closed.
  Error SetReadDeadline(Clock::time_point t);

 private:
  friend class udpListener;
  udpConn(std::weak_ptr<udpListener> l, sockaddr_storage addr, socklen_t len)
      : l_(std::move(l)), addr_(addr), len_(len) {}
  std::string key() const;
  void Deliver(std::string datagram);

  std::weak_ptr<udpListener> l_;
  sockaddr_storage addr_;
  socklen_t len_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> q_;
  std::optional<Clock::time_point> deadline_;
  bool closed_ = false;
};

// A connection whose every Read first moves its read deadline timeout ahead,
// so a peer that sends nothing for that long ends its session.
class deadlineConn : public xio::ReadWriteCloser {
 public:
  deadlineConn(std::shared_ptr<udpConn> conn, std::chrono::nanoseconds timeout)
      : Conn(std::move(conn)), timeout(timeout) {}
  Result<size_t> Read(std::span<char> buf) override;
  Result<size_t> Write(std::string_view data) override { return Conn->Write(data); }
  Error Close() override { return Conn->Close(); }

  std::shared_ptr<udpConn> Conn;
  std::chrono::nanoseconds timeout;
};

// A UDP socket on 127.0.0.1 whose datagrams are sorted by sender: the first
// datagram of a new sender is accepted as a new connection.
class udpListener : public std::enable_shared_from_this<udpListener> {
 public:
  static Result<std::shared_ptr<udpListener>> Listen(uint16_t port);
  ~udpListener();
  Result<std::shared_ptr<udpConn>> Accept();
  void Close();
  uint16_t Port() const { return port_; }

 private:
  friend class udpConn;
  udpListener(int fd, uint16_t port) : fd_(fd), port_(port) {}
  void readLoop();
  void forget(const std::string& key);

  int fd_;
  uint16_t port_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, std::weak_ptr<udpConn>> conns_;
  std::deque<std::shared_ptr<udpConn>> accepted_;
  bool closed_ = false;
  std::thread reader_;
};

}  // namespace jovix::cmd
