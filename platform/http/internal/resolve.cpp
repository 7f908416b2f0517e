#include "platform/http/internal/resolve.h"

#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace jovix::platform::http::internal {

namespace {

using tcp = boost::asio::ip::tcp;

class LookupPool {
 public:
  static LookupPool& Get() {
    static LookupPool pool;
    return pool;
  }

  void Submit(std::function<void()> job) {
    std::lock_guard lk(m_);
    jobs_.push_back(std::move(job));
    if (idle_ == 0 && threads_.size() < kMaxThreads) threads_.emplace_back([this] { Work(); });
    cv_.notify_one();
  }

  ~LookupPool() {
    {
      std::lock_guard lk(m_);
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  static constexpr size_t kMaxThreads = 4;

  void Work() {
    std::unique_lock lk(m_);
    for (;;) {
      ++idle_;
      cv_.wait(lk, [&] { return stop_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // stopping
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lk.unlock();
      job();
      lk.lock();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stop_ = false;
};

struct Lookup {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::vector<tcp::endpoint> endpoints;
  std::string error;
};

std::string GaiText(int rc) {
  if (rc == EAI_NONAME || rc == EAI_NODATA) return "no such host";
  std::string s = gai_strerror(rc);
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

void RunLookup(const std::string& host, const std::string& port, Lookup& out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* res = nullptr;
  int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
  std::vector<tcp::endpoint> eps;
  if (rc == 0) {
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
      tcp::endpoint ep;
      if (ai->ai_addrlen > ep.capacity()) continue;
      std::memcpy(ep.data(), ai->ai_addr, ai->ai_addrlen);
      ep.resize(ai->ai_addrlen);
      eps.push_back(ep);
    }
    freeaddrinfo(res);
  }
  std::lock_guard lk(out.m);
  out.done = true;
  if (rc != 0 || eps.empty())
    out.error = "lookup " + host + ": " + (rc != 0 ? GaiText(rc) : std::string("no such host"));
  out.endpoints = std::move(eps);
  out.cv.notify_all();
}

}  // namespace

Result<std::vector<tcp::endpoint>> Resolve(const Context& ctx, const std::string& host,
                                           const std::string& port) {
  char* end = nullptr;
  unsigned long p = std::strtoul(port.c_str(), &end, 10);
  if (port.empty() || !end || *end != '\0' || p > 65535) return errors::New("invalid port " + port);
  boost::system::error_code ec;
  auto addr = boost::asio::ip::make_address(host, ec);
  if (!ec) return std::vector<tcp::endpoint>{tcp::endpoint(addr, static_cast<uint16_t>(p))};
  if (ctx.Done()) return errors::Wrap(ctx.Err(), "lookup " + host);

  auto lookup = std::make_shared<Lookup>();
  LookupPool::Get().Submit([lookup, host, port] { RunLookup(host, port, *lookup); });
  auto reg = ctx.OnDone([lookup] {
    std::lock_guard lk(lookup->m);
    lookup->cv.notify_all();
  });
  std::unique_lock lk(lookup->m);
  lookup->cv.wait(lk, [&] { return lookup->done || ctx.Done(); });
  if (!lookup->done) return errors::Wrap(ctx.Err(), "lookup " + host);
  if (!lookup->error.empty()) return errors::New(lookup->error);
  return lookup->endpoints;
}

}  // namespace jovix::platform::http::internal
