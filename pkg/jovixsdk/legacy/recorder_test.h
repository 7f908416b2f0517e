// A loopback HTTP server for the client tests that records every request and
// answers each one with the test's responder.
#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "platform/http/testing/server.h"

namespace jovix::legacy::testing {

namespace ht = platform::http::testing;

struct Seen {
  std::string method;
  std::string target;
  std::string head;  // request line and headers as received
  std::string body;
  ht::TestRequest req;

  bool Has(const std::string& name) const { return req.find(name) != req.end(); }
  std::string Get(const std::string& name) const {
    auto it = req.find(name);
    return it == req.end() ? std::string() : std::string(it->value());
  }
};

class Recorder {
 public:
  using Responder = std::function<void(ht::Peer&, const Seen&)>;

  explicit Recorder(Responder respond)
      : respond_(std::move(respond)), server_([this](ht::Peer& p) { Serve(p); }) {}

  std::string Url(const std::string& path = "") const { return server_.Url(path); }
  std::string HostPort() const { return server_.HostPort(); }
  int connections() const { return server_.connections(); }

  std::vector<Seen> seen() {
    std::lock_guard lk(mu_);
    return seen_;
  }
  Seen last() {
    std::lock_guard lk(mu_);
    return seen_.empty() ? Seen{} : seen_.back();
  }

 private:
  void Serve(ht::Peer& p) {
    while (auto req = p.ReadRequest()) {
      Seen s;
      s.method = std::string(req->method_string());
      s.target = std::string(req->target());
      s.head = p.raw_head();
      s.body = req->body();
      s.req = *req;
      {
        std::lock_guard lk(mu_);
        seen_.push_back(s);
      }
      respond_(p, s);
    }
  }

  Responder respond_;
  std::mutex mu_;
  std::vector<Seen> seen_;
  ht::TestServer server_;
};

}  // namespace jovix::legacy::testing
