/*
 * Limits activity reports with a token bucket: Push asks the limiter first and calls the
 * deployment only when it got a token. The token is spent before the call, so a failed report uses
 * up its turn too.
 */
#include "service/cli/activity/activity.h"

#include <algorithm>

#include "service/cli/clog/clog.h"

namespace jovix::activity {

// last_ calls now_, so now_ must stay declared before it.
Limiter::Limiter(double rate, double burst, Clock now)
    : rate_(rate), burst_(burst), tokens_(burst), now_(std::move(now)), last_(now_()) {}

bool Limiter::Allow() {
  std::lock_guard lk(m_);
  auto t = now_();
  // Fractions add up: at 1/60 per second, 30 s add 0.5, and a refused call loses none of it.
  if (t > last_) {
    double secs = std::chrono::duration<double>(t - last_).count();
    tokens_ = std::min(burst_, tokens_ + secs * rate_);
    last_ = t;
  }
  if (tokens_ < 1.0) return false;
  tokens_ -= 1.0;
  return true;
}

std::unique_ptr<Limiter> NewPushLimiter(Limiter::Clock now) {
  return std::make_unique<Limiter>(1.0 / 60.0, 1.0, std::move(now));
}

Pusher::Pusher(std::string workspaceID, std::string source,
               std::shared_ptr<const legacy::Client> client, std::unique_ptr<Limiter> rate)
    : workspaceID(std::move(workspaceID)),
      source(std::move(source)),
      client(std::move(client)),
      rate(std::move(rate)) {}

void Pusher::Push(const Context& ctx) {
  if (!rate->Allow()) return;
  if (Error err = client->PushActivity(ctx, source, workspaceID); !err.ok()) {
    clog::Log(clog::Error("push activity: " + err.text()));
  }
}

}  // namespace jovix::activity
