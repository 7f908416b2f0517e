// The profiling server that PPROF switches on: plain HTTP on a loopback port
// with a small index under /debug/pprof/ (thread count and thread list; no
// command line, environment or memory contents). Its thread is stopped and
// joined when the server is destroyed.
#pragma once

#include <cstdint>
#include <memory>

namespace jovix::entry {

class ProfilingServer {
 public:
  // Listens on 127.0.0.1:port (0: any free port). A failure is written to
  // errFd as one log line headed by the local date and time, and no server
  // runs (null).
  static std::unique_ptr<ProfilingServer> Start(uint16_t port, int errFd = 2);
  ~ProfilingServer();
  ProfilingServer(const ProfilingServer&) = delete;
  ProfilingServer& operator=(const ProfilingServer&) = delete;

  uint16_t Port() const;

  struct Impl;

 private:
  explicit ProfilingServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace jovix::entry
