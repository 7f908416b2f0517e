// Test servers for the ICE check and the TURN proxy: a private coturn (run
// by tests/tools/coturn.py) and a UDP STUN responder that answers bindings
// and refuses or ignores allocations.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/parse.h"
#include "platform/json/value.h"
#include "platform/process/process.h"
#include "platform/stun/message.h"
#include "platform/stun/testing/udp_server.h"

namespace jovix::wsnet::testing {

// Owns a running coturn.py child through the pipes on its stdin and stdout. Start takes the ports
// from the one JSON line the child prints when ready, and the destructor ends the child and waits
// for it. The object can be moved but not copied, as proc_ is a unique_ptr.
class Coturn {
 public:
  // Users are "name:password".
  static std::optional<Coturn> Start(const std::vector<std::string>& users, std::string* why,
                                     const std::string& listen_ip = "127.0.0.1") {
    namespace proc = platform::process;
    proc::Options o;
    o.argv = {"/usr/bin/python3", std::string(JOVIX_SOURCE_DIR) + "/tests/tools/coturn.py",
              "--listen-ip", listen_ip};
    for (const auto& u : users) {
      o.argv.push_back("--user");
      o.argv.push_back(u);
    }
    o.in = proc::Stdio::Pipe();
    o.out = proc::Stdio::Pipe();
    auto p = proc::Process::Start(o);
    if (!p.ok()) {
      *why = p.error().text();
      return std::nullopt;
    }
    // From here the child belongs to c, so the error return below also closes its input and waits
    // for it.
    Coturn c(std::move(*p));
    std::string line;
    // Blocks until the child has written its line. End of file or a read error also ends the loop,
    // and the partial or empty line then goes to the parser.
    char ch;
    while (::read(c.proc_->Stdout().get(), &ch, 1) == 1 && ch != '\n') line += ch;
    auto v = platform::json::Parse(line);
    if (!v.ok() || v->kind() != platform::json::Kind::kObject) {
      *why = "coturn.py gave no ready line: " + line;
      return std::nullopt;
    }
    for (const auto& m : v->members()) {
      if (m.key == "port") c.port = static_cast<uint16_t>(std::stoi(m.value.text()));
      // A tls_port that is not a number is skipped, so the field stays 0.
      if (m.key == "tls_port" && m.value.kind() == platform::json::Kind::kNumber) {
        c.tls_port = static_cast<uint16_t>(std::stoi(m.value.text()));
      }
    }
    // Moving c into the optional leaves its proc_ null, so the local's destructor does not stop
    // the server just handed out.
    return c;
  }
  Coturn(Coturn&&) = default;
  Coturn& operator=(Coturn&&) = default;
  ~Coturn() {
    if (!proc_) return;
    // Must come before Wait, which would otherwise block on a child that still has its input open.
    proc_->Stdin().reset();  // end of input stops it
    (void)proc_->Wait();
  }

  uint16_t port = 0;
  uint16_t tls_port = 0;

 private:
  explicit Coturn(platform::process::Process p)
      : proc_(std::make_unique<platform::process::Process>(std::move(p))) {}
  std::unique_ptr<platform::process::Process> proc_;
};

// Answers bindings with the sender's address; allocations with the given
// error code, or not at all when it is 0.
class StunResponder {
 public:
  // The handler captures this, so the object has to stay at its address; the atomic member already
  // rules out copying and moving.
  explicit StunResponder(int allocate_error)
      : server_([this, allocate_error](const platform::stun::Message& req, int,
                                       const platform::stun::Address& from) {
          return Answer(req, from, allocate_error);
        }) {}
  uint16_t port() const { return server_.port(); }
  int allocations() const { return allocations_.load(); }
  int requests() const { return server_.requests(); }

 private:
  std::vector<uint8_t> Answer(const platform::stun::Message& req,
                              const platform::stun::Address& from, int allocate_error) {
    namespace stun = platform::stun;
    if (req.method() == stun::Method::Binding) {
      stun::Message answer(stun::Method::Binding, stun::Class::Success, req.id());
      answer.AddXorAddress(stun::attr::XorMappedAddress, from);
      return answer.Encode();
    }
    if (req.method() != stun::Method::Allocate) return {};
    // Counted before the reply is chosen, so ignored allocations count too.
    allocations_++;
    if (allocate_error == 0) return {};
    stun::Message answer(stun::Method::Allocate, stun::Class::Error, req.id());
    // STUN splits an error code into hundreds and remainder after two zero bytes: 486 becomes 4
    // and 86.
    std::vector<uint8_t> v = {0, 0, static_cast<uint8_t>(allocate_error / 100),
                              static_cast<uint8_t>(allocate_error % 100)};
    for (char c : std::string("Bad Request")) v.push_back(static_cast<uint8_t>(c));
    answer.Add(stun::attr::ErrorCode, v);
    return answer.Encode();
  }

  std::atomic<int> allocations_{0};
  // Being last it is also built last, so allocations_ is ready before a request can reach Answer.
  platform::stun::testing::UdpServer server_;  // last: stopped before the rest goes
};

}  // namespace jovix::wsnet::testing
