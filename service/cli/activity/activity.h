// Reports the user's activity in a workspace to the deployment, at most once
// a minute however often it is asked to.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "pkg/jovixsdk/legacy/client_interface.h"
#include "platform/context/context.h"

namespace jovix::activity {

// A token bucket: tokens refill at rate per second up to burst; it starts full.
class Limiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  Limiter(double rate, double burst, Clock now = std::chrono::steady_clock::now);
  // Takes one token when there is one.
  bool Allow();

 private:
  std::mutex m_;
  double rate_, burst_, tokens_;
  Clock now_;
  std::chrono::steady_clock::time_point last_;
};

// The limiter of a pusher: one report, then one per 60 s.
std::unique_ptr<Limiter> NewPushLimiter(Limiter::Clock now = std::chrono::steady_clock::now);

class Pusher {
 public:
  Pusher(std::string workspaceID, std::string source, std::shared_ptr<const legacy::Client> client,
         std::unique_ptr<Limiter> rate = NewPushLimiter());

  // Reports once when the limiter allows it; a failure is printed as an
  // error message, not returned. Pushes asked for too early are skipped.
  void Push(const Context& ctx);

 private:
  std::string workspaceID;
  std::string source;
  std::shared_ptr<const legacy::Client> client;
  std::unique_ptr<Limiter> rate;
};

}  // namespace jovix::activity
