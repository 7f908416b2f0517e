// A yamux server for the interop test: listens on 127.0.0.1 (port printed on
// stdout), serves every connection with a session, and runs one command per
// stream, named by the stream's first line:
//   echo         copy everything back until EOF, then close
//   send N       write N pattern bytes, then close
//   sink TAG     count bytes until EOF, keep the count under TAG
//   result TAG   wait for that count (10 s at most), answer it, close
//   reset        reset the stream
//   ping         ping the client, answer "pong"
//   goaway       send GoAway, answer "ok"
//   pause MS     stop accepting streams on this session for MS ms, answer "ok"
// Exits cleanly (every thread joined) when stdin ends.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/yamux/fd_stream.h"
#include "platform/yamux/session.h"

using namespace jovix;
using namespace jovix::platform::yamux;

namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Reads the command line byte by byte so no payload is consumed with it.
std::string ReadLine(Stream& s) {
  std::string line;
  uint8_t c;
  while (line.size() < 256) {
    auto r = s.Read(Context(), std::span(&c, 1));
    if (!r.ok() || c == '\n') break;
    line.push_back(char(c));
  }
  return line;
}

// Counts of finished sinks, by tag.
struct Results {
  std::mutex mu;
  std::condition_variable cv;
  std::map<std::string, size_t> counts;
};

// `read` is set once the command line is in, so that the acceptor pauses
// before its next Accept when told to. Writes, closes and resets fail only
// when the Go peer has gone; that peer judges the outcome, so they are dropped.
void Serve(Session& session, std::shared_ptr<Stream> s, std::atomic<int>& pause_ms,
           Results& results, std::promise<void> read) {
  std::string cmd = ReadLine(*s);
  if (cmd.rfind("pause ", 0) == 0) pause_ms = std::atoi(cmd.c_str() + 6);
  read.set_value();
  std::vector<uint8_t> buf(32 * 1024);
  if (cmd == "echo") {
    for (;;) {
      auto r = s->Read(Context(), buf);
      if (!r.ok()) break;
      if (!s->Write(Context(), std::span(buf.data(), *r)).ok()) break;
    }
    (void)s->Close();
  } else if (cmd.rfind("send ", 0) == 0) {
    size_t n = std::strtoull(cmd.c_str() + 5, nullptr, 10);
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = uint8_t(i * 7 + 3);
    size_t sent = 0;
    while (sent < n) {
      size_t k = std::min(n - sent, buf.size());
      if (!s->Write(Context(), std::span(buf.data(), k)).ok()) break;
      sent += k;
    }
    (void)s->Close();
  } else if (cmd.rfind("sink ", 0) == 0) {
    size_t total = 0;
    for (;;) {
      auto r = s->Read(Context(), buf);
      if (!r.ok()) {
        if (!r.error().same(ErrEOF)) total = size_t(-1);
        break;
      }
      total += *r;
    }
    std::lock_guard lk(results.mu);
    results.counts[cmd.substr(5)] = total;
    results.cv.notify_all();
    (void)s->Close();
  } else if (cmd.rfind("result ", 0) == 0) {
    std::unique_lock lk(results.mu);
    std::string tag = cmd.substr(7);
    bool ok = results.cv.wait_for(lk, std::chrono::seconds(10),
                                  [&] { return results.counts.count(tag) > 0; });
    std::string text = ok ? std::to_string(results.counts[tag]) : "no result";
    lk.unlock();
    (void)s->Write(Context(), Bytes(text));
    (void)s->Close();
  } else if (cmd == "reset") {
    (void)s->Reset();
  } else if (cmd == "ping") {
    auto rtt = session.Ping(Context());
    (void)s->Write(Context(), Bytes(rtt.ok() ? "pong" : "ping failed: " + rtt.error().text()));
    (void)s->Close();
  } else if (cmd == "goaway") {
    auto e = session.GoAway();
    (void)s->Write(Context(), Bytes(!e.ok() ? e.text() : "ok"));
    (void)s->Close();
  } else if (cmd.rfind("pause ", 0) == 0) {
    (void)s->Write(Context(), Bytes("ok"));
    (void)s->Close();
  } else {
    (void)s->Write(Context(), Bytes("unknown command " + cmd));
    (void)s->Reset();
  }
}

struct Served {
  std::unique_ptr<Session> session;
  std::jthread acceptor;
};

}  // namespace

int main(int argc, char** argv) {
  Config cfg;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--backlog") cfg.AcceptBacklog = size_t(std::atoi(argv[i + 1]));
    else if (a == "--keepalive-ms")
      cfg.KeepAliveInterval = std::chrono::milliseconds(std::atoi(argv[i + 1]));
  }
  int lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (lfd < 0 || ::bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(lfd, 16) != 0 || ::getsockname(lfd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::perror("listen");
    return 1;
  }
  std::printf("%d\n", ntohs(addr.sin_port));
  std::fflush(stdout);

  std::mutex mu;
  std::list<Served> served;
  Results results;
  std::jthread listener([&] {
    for (;;) {
      int c = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      auto s = Session::Server(std::make_unique<FdStream>(c), cfg);
      if (!s.ok()) {
        std::fprintf(stderr, "session: %s\n", s.error().text().c_str());
        continue;
      }
      std::lock_guard lk(mu);
      auto& entry = served.emplace_back();
      entry.session = std::move(*s);
      Session* session = entry.session.get();
      entry.acceptor = std::jthread([session, &results] {
        std::atomic<int> pause_ms{0};
        std::vector<std::jthread> handlers;
        for (;;) {
          if (int p = pause_ms.exchange(0); p > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(p));
          auto st = session->Accept(Context());
          if (!st.ok()) break;
          std::promise<void> read;
          auto command_read = read.get_future();
          handlers.emplace_back(
              [session, st = *st, &pause_ms, &results, read = std::move(read)]() mutable {
                Serve(*session, st, pause_ms, results, std::move(read));
              });
          command_read.wait();
        }
      });
    }
  });

  std::string line;
  while (std::getline(std::cin, line)) {
  }
  ::shutdown(lfd, SHUT_RDWR);
  listener.join();
  ::close(lfd);
  std::lock_guard lk(mu);
  for (auto& e : served) (void)e.session->Close();
  served.clear();  // joins the acceptors, which join their handlers
  std::fprintf(stderr, "server done\n");
  return 0;
}
