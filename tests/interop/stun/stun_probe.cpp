// Runs one STUN/TURN check from the command line for the interop tests:
//   stun_probe <udp|tcp|tls|dtls> <host> <port> <binding|allocate> [options]
// Options: --user U --pass P --insecure --rto-ms N --pause-ms N (between
// allocating and releasing). Prints "ok ..." or "error: <text>" (exit 1).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/stun/client.h"
#include "platform/stun/transport.h"

using namespace jovix;
using namespace jovix::platform;

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(
        stderr,
        "usage: stun_probe <udp|tcp|tls|dtls> <host> <port> <binding|allocate> [options]\n");
    return 2;
  }
  std::string net = argv[1], host = argv[2], op = argv[4];
  auto port = uint16_t(std::atoi(argv[3]));
  stun::ClientConfig cfg;
  stun::TLSOptions tls;
  int pause_ms = 0;
  for (int i = 5; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (a == "--user") cfg.Username = next();
    else if (a == "--pass") cfg.Password = next();
    else if (a == "--insecure") tls.InsecureSkipVerify = true;
    else if (a == "--rto-ms") cfg.RTO = std::chrono::milliseconds(std::atoi(next().c_str()));
    else if (a == "--pause-ms") pause_ms = std::atoi(next().c_str());
  }
  Context ctx;
  Result<std::unique_ptr<stun::Transport>> t = errors::New("unknown network " + net);
  if (net == "udp") t = stun::DialUDP(ctx, host, port);
  else if (net == "tcp") t = stun::DialTCP(ctx, host, port);
  else if (net == "tls") t = stun::DialTLS(ctx, host, port, tls);
  else if (net == "dtls") t = stun::DialDTLS(ctx, host, port, tls);
  if (!t.ok()) {
    std::printf("error: %s\n", t.error().text().c_str());
    return 1;
  }
  stun::Client c(**t, cfg);
  auto start = std::chrono::steady_clock::now();
  auto took = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  };
  if (op == "binding") {
    auto a = c.Binding(ctx);
    if (!a.ok()) {
      std::printf("error: %s\nelapsed_ms %lld\n", a.error().text().c_str(), (long long)took());
      return 1;
    }
    std::printf("ok mapped=%s\n", a->String().c_str());
    return 0;
  }
  auto a = c.Allocate(ctx);
  if (!a.ok()) {
    std::printf("error: %s\nelapsed_ms %lld\n", a.error().text().c_str(), (long long)took());
    return 1;
  }
  if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  if (auto e = c.Release(ctx); !e.ok()) {
    std::printf("error: %s\n", e.text().c_str());
    return 1;
  }
  std::printf("ok relayed=%s mapped=%s lifetime=%lld released\n", a->Relayed.String().c_str(),
              a->Mapped.String().c_str(), (long long)a->Lifetime.count());
  return 0;
}
