// Test servers for the ICE check and the TURN proxy: a private coturn (run
// by tests/tools/coturn.py) and a UDP STUN responder that answers bindings
// and refuses or ignores allocations.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/json/parse.h"
#include "platform/json/value.h"
#include "platform/process/process.h"
#include "platform/stun/message.h"

namespace jovix::wsnet::testing {

class Coturn {
 public:
  // Users are "name:password".
  static std::optional<Coturn> Start(const std::vector<std::string>& users, std::string* why,
                                     const std::string& listen_ip = "127.0.0.1") {
    namespace proc = platform::process;
    proc::Options o;
    o.argv = {"/usr/bin/python3", std::string(JOVIX_SOURCE_DIR) + "/tests/tools/coturn.py", "--listen-ip", listen_ip};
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
    Coturn c(std::move(*p));
    std::string line;
    char ch;
    while (::read(c.proc_->Stdout().get(), &ch, 1) == 1 && ch != '\n') line += ch;
    auto v = platform::json::Parse(line);
    if (!v.ok() || v->kind() != platform::json::Kind::kObject) {
      *why = "coturn.py gave no ready line: " + line;
      return std::nullopt;
    }
    for (const auto& m : v->members()) {
      if (m.key == "port") c.port = static_cast<uint16_t>(std::stoi(m.value.text()));
      if (m.key == "tls_port" && m.value.kind() == platform::json::Kind::kNumber) {
        c.tls_port = static_cast<uint16_t>(std::stoi(m.value.text()));
      }
    }
    return c;
  }
  Coturn(Coturn&&) = default;
  Coturn& operator=(Coturn&&) = default;
  ~Coturn() {
    if (!proc_) return;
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
  explicit StunResponder(int allocate_error) : allocate_error_(allocate_error) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::jthread([this](std::stop_token st) { Serve(st); });
  }
  ~StunResponder() {
    thread_.request_stop();
    thread_.join();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }
  int allocations() const { return allocations_.load(); }
  int requests() const { return requests_.load(); }

 private:
  void Serve(std::stop_token st) {
    namespace stun = platform::stun;
    while (!st.stop_requested()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      uint8_t buf[2048];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0) continue;
      auto req = stun::Message::Parse(std::span<const uint8_t>(buf, static_cast<size_t>(n)));
      if (!req.ok()) continue;
      requests_++;
      std::optional<stun::Message> answer;
      if (req->method() == stun::Method::Binding) {
        answer.emplace(stun::Method::Binding, stun::Class::Success, req->id());
        char ip[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        answer->AddXorAddress(stun::attr::XorMappedAddress, {ip, ntohs(from.sin_port)});
      } else if (req->method() == stun::Method::Allocate) {
        allocations_++;
        if (allocate_error_ == 0) continue;
        answer.emplace(stun::Method::Allocate, stun::Class::Error, req->id());
        std::vector<uint8_t> v = {0, 0, static_cast<uint8_t>(allocate_error_ / 100),
                                  static_cast<uint8_t>(allocate_error_ % 100)};
        for (char c : std::string("Bad Request")) v.push_back(static_cast<uint8_t>(c));
        answer->Add(stun::attr::ErrorCode, v);
      }
      if (!answer) continue;
      auto bytes = answer->Encode();
      ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  }

  int allocate_error_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<int> allocations_{0};
  std::atomic<int> requests_{0};
  std::jthread thread_;
};

}  // namespace jovix::wsnet::testing
