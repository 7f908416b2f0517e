// Recorder: a loopback HTTP server for client tests that records every
// request and answers each one with the test's responder.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/testing/server.h"

namespace jovix::tests_support {

namespace ht = platform::http::testing;

// Holds copies taken from the parsed request, so a test can keep it after the connection has gone.
struct Seen {
  std::string method;
  std::string target;
  std::string head;  // request line and headers as received
  std::string body;
  bool tls = false;
  ht::TestRequest req;

  bool Has(const std::string& name) const { return req.find(name) != req.end(); }
  // An absent header and one sent empty both give ""; Has tells them apart.
  std::string Get(const std::string& name) const {
    auto it = req.find(name);
    return it == req.end() ? std::string() : std::string(it->value());
  }
};

class Recorder {
 public:
  using Responder = std::function<void(ht::Peer&, const Seen&)>;

  explicit Recorder(Responder respond, const ht::TestCerts* certs = nullptr)
      : respond_(std::move(respond)), server_([this](ht::Peer& p) { Serve(p); }, certs) {}

  std::string Url(const std::string& path = "") const { return server_.Url(path); }
  std::string HostPort() const { return server_.HostPort(); }
  int connections() const { return server_.connections(); }

  // Returns a copy, because Serve may append to seen_ as soon as the lock is released.
  std::vector<Seen> seen() {
    std::lock_guard lk(mu_);
    return seen_;
  }
  Seen last() {
    std::lock_guard lk(mu_);
    return seen_.empty() ? Seen{} : seen_.back();
  }
  size_t count() {
    std::lock_guard lk(mu_);
    return seen_.size();
  }

 private:
  // Serves one peer until ReadRequest yields nothing, so several requests from the same peer are
  // each recorded.
  void Serve(ht::Peer& p) {
    while (auto req = p.ReadRequest()) {
      Seen s;
      s.method = std::string(req->method_string());
      s.target = std::string(req->target());
      s.head = p.raw_head();
      s.body = req->body();
      s.tls = p.is_tls();
      s.req = *req;
      {
        // Recorded before the answer goes out, so a client that has its response finds the request
        // in seen(). The lock ends before respond_ runs, so a responder may itself call seen() or
        // count().
        std::lock_guard lk(mu_);
        seen_.push_back(s);
      }
      respond_(p, s);
    }
  }

  Responder respond_;
  std::mutex mu_;
  std::vector<Seen> seen_;
  // Declared last, so it is built after and destroyed before the members Serve uses.
  ht::TestServer server_;
};

// Answers every request with one status and JSON body.
inline Recorder::Responder Answer(int status, std::string body) {
  return [status, body = std::move(body)](ht::Peer& p, const Seen&) {
    p.Respond(status, body, {{"Content-Type", "application/json"}});
  };
}

}  // namespace jovix::tests_support
