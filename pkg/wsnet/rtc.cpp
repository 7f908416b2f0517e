/*
 * Turns a list of ICE servers into a peer connection and waits for it, or for a data channel,
 * under a time limit. The settings are worked out first and go to a factory made for that one
 * connection. Local candidates pass from the connection's callback through a locked queue to the
 * signalling writer, held back until the flush runs. The waits derive a context from the caller's,
 * so their error may come from either.
 */
#include "pkg/wsnet/rtc.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "pkg/wsnet/ice_url.h"
#include "pkg/wsnet/signal.h"
#include "platform/json/record.h"

namespace jovix::wsnet {

namespace errors = platform::errors;
namespace rtc = platform::webrtc;
namespace pctx = platform::context;

namespace {

constexpr std::chrono::seconds kOpenWait{15};

// Bounded by ctx's deadline when it has one, else by the default wait.
std::pair<Context, pctx::CancelFunc> Bounded(const Context& ctx) {
  // A caller's deadline replaces the default even when it is longer: with 60 s left, the wait may
  // last 60 s, not 15.
  if (ctx.Deadline()) return pctx::WithCancel(ctx);
  return pctx::WithTimeout(ctx, kOpenWait);
}

// The error of a bounded wait that ended without success.
Error WaitError(const Context& parent, const Context& bounded) {
  // The parent goes first, so a caller who cancelled gets its own reason; otherwise the derived
  // context supplies the error, such as its timeout.
  if (parent.Done()) return parent.Err();
  return bounded.Err();
}

// A JSON null credential is no credential, as an untyped decoder sees it.
bool HasCredential(const rtc::IceServer& s) {
  // This is JSON text, not a decoded value: 7 and a quoted "null" count as credentials, while
  // blanks and a bare null do not.
  const std::string& t = s.credential.text;
  size_t first = t.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  size_t last = t.find_last_not_of(" \t\r\n");
  return t.substr(first, last - first + 1) != "null";
}

}  // namespace

rtc::Config peerConnectionConfig(const std::vector<rtc::IceServer>& servers,
                                 const turnProxyDialer* proxy) {
  rtc::Config cfg;
  cfg.ice_servers = servers;
  cfg.policy = rtc::TransportPolicy::kAll;
  cfg.network = rtc::NetworkMode::kUdp4;
  cfg.disconnected_timeout = std::chrono::seconds(5);
  cfg.failed_timeout = std::chrono::seconds(25);
  cfg.keepalive_interval = std::chrono::seconds(2);
  if (proxy != nullptr) cfg.tcp_dialer = proxy->AsTcpDialer();
  if (servers.size() == 1 && servers[0].urls.size() == 1) {
    if (auto u = ParseICEURL(servers[0].urls[0]); u.ok()) {
      // The two rules are independent: turn:h:3478?transport=tcp without a credential stays on UDP
      // yet becomes relay only.
      if (HasCredential(servers[0]) && u->proto == ICEProto::kTCP)
        cfg.network = rtc::NetworkMode::kTcp;
      if (u->turn()) cfg.policy = rtc::TransportPolicy::kRelay;
    }
  }
  return cfg;
}

Result<std::shared_ptr<rtc::PeerConnection>> newPeerConnection(
    const std::vector<rtc::IceServer>& servers, const turnProxyDialer* proxy) {
  // An engine of its own: its network thread and its bound on unread data
  // serve this connection only, so one busy or stalled peer slows no other.
  auto factory = rtc::Factory::Create();
  if (!factory.ok()) return factory.error();
  auto pc = rtc::PeerConnection::Create(*factory, peerConnectionConfig(servers, proxy));
  if (!pc.ok()) return pc.error();
  return std::shared_ptr<rtc::PeerConnection>(std::move(*pc));
}

std::string candidateMessage(std::string_view candidate) {
  BrokerMessage m;
  m.Candidate = std::string(candidate);
  // A failed encoding gives an empty string, which the relay's Send skips.
  auto out = platform::json::Marshal(m);
  return out.ok() ? *out : std::string();
}

std::function<void()> proxyICECandidates(rtc::PeerConnection& pc, SignalWriter writer) {
  // Owned jointly by the candidate handler and the returned flush, so it lives as long as either
  // closure.
  struct Relay {
    std::mutex mu;
    std::deque<std::string> queue;
    bool flushed = false;
    SignalWriter write;
    void Send(const std::string& c) {
      std::string msg = candidateMessage(c);
      if (!msg.empty()) (void)write(msg);
    }
  };
  auto relay = std::make_shared<Relay>();
  relay->write = std::move(writer);
  pc.OnLocalCandidate([relay](const std::string& candidate) {
    if (candidate.empty()) return;  // the end of gathering
    // The lock is held during the write to keep candidates in order, so the writer must not run
    // this handler or the flush on the same thread.
    std::lock_guard lk(relay->mu);
    if (relay->flushed) {
      relay->Send(candidate);
    } else {
      relay->queue.push_back(candidate);
    }
  });
  return [relay] {
    std::lock_guard lk(relay->mu);
    while (!relay->queue.empty()) {
      relay->Send(relay->queue.front());
      relay->queue.pop_front();
    }
    // Set under the same lock as the draining: a candidate that arrives meanwhile blocks, then is
    // written directly, after the queued ones.
    relay->flushed = true;
  };
}

Error waitForConnectionOpen(const Context& ctx, rtc::PeerConnection& pc) {
  if (pc.GetState() == rtc::State::kConnected) return {};
  auto [bounded, cancel] = Bounded(ctx);
  pctx::ScopedCancel done(cancel);
  // The handler stays installed after the return, so its state is shared instead of living on the
  // stack.
  struct Signal {
    std::mutex mu;
    std::condition_variable cv;
    bool connected = false;
  };
  auto sig = std::make_shared<Signal>();
  pc.OnStateChange([sig](rtc::State s) {
    if (s != rtc::State::kConnected) return;
    {
      std::lock_guard lk(sig->mu);
      sig->connected = true;
    }
    sig->cv.notify_all();
  });
  // A change that came before the handler was in place.
  if (pc.GetState() == rtc::State::kConnected) return {};
  // Passing through the mutex before notifying closes a gap: without it, the wake-up could fall
  // between the waiter's test of the condition and its sleep, and be lost.
  auto reg = bounded.OnDone([sig] {
    { std::lock_guard lk(sig->mu); }
    sig->cv.notify_all();
  });
  std::unique_lock lk(sig->mu);
  sig->cv.wait(lk, [&] { return sig->connected || bounded.Done(); });
  // A connection that opens just as the limit expires still counts as success.
  if (sig->connected) return {};
  return WaitError(ctx, bounded);
}

Error waitForDataChannelOpen(const Context& ctx, rtc::DataChannel& dc) {
  rtc::ChannelState s = dc.State();
  if (s == rtc::ChannelState::kOpen) return {};
  if (s != rtc::ChannelState::kConnecting) return errors::New("channel closed");
  auto [bounded, cancel] = pctx::WithTimeout(ctx, kOpenWait);
  pctx::ScopedCancel done(cancel);
  Error err = dc.WaitOpen(bounded);
  if (err.ok()) return {};
  if (errors::Is(err, rtc::ErrChannelClosed)) return errors::New("channel closed");
  return WaitError(ctx, bounded);
}

Result<std::string> iceProto(const Context& ctx, rtc::PeerConnection& pc) {
  auto type = pc.SelectedLocalCandidateType(ctx);
  if (!type.ok())
    return errors::Wrap(type.error(), "get selected candidate pair of webrtc connection");
  if (type->empty()) {
    return errors::Wrap(errors::New("no candidate pair selected"),
                        "get selected candidate pair of webrtc connection");
  }
  // Any type but "relay" gives "stun", a plain "host" candidate included.
  return std::string(*type == "relay" ? "turn" : "stun");
}

}  // namespace jovix::wsnet
