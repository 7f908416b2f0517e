#include "platform/webrtc/peer_connection.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include "pc/session_description.h"
#include "platform/webrtc/internal/channel_impl.h"
#include "platform/webrtc/internal/dial_socket.h"
#include "platform/webrtc/internal/dispatcher.h"
#include "platform/webrtc/internal/event_sink.h"
#include "platform/webrtc/internal/factory_impl.h"
#include "platform/webrtc/internal/waiter.h"

namespace jovix::platform::webrtc {

namespace lib = ::webrtc;
using internal::Waiter;

const char* StateName(State s) {
  switch (s) {
    case State::kNew: return "new";
    case State::kConnecting: return "connecting";
    case State::kConnected: return "connected";
    case State::kDisconnected: return "disconnected";
    case State::kFailed: return "failed";
    case State::kClosed: return "closed";
  }
  return "unknown";
}

// The order of the tests decides when several apply: closed beats failed, and failed beats
// disconnected, so disconnected ICE with failed DTLS gives kFailed. A pair that no rule names
// falls through to kNew, for example ICE connected while DTLS is still connecting, or ICE checking
// before DTLS has started. Callers therefore can't read kNew as "nothing has happened yet".
State DeriveState(IceState ice, DtlsState dtls) {
  if (ice == IceState::kClosed) return State::kClosed;
  if (ice == IceState::kFailed || dtls == DtlsState::kFailed) return State::kFailed;
  if (ice == IceState::kDisconnected) return State::kDisconnected;
  bool ice_up = ice == IceState::kConnected || ice == IceState::kCompleted;
  if (ice_up && dtls == DtlsState::kConnected) return State::kConnected;
  if (ice == IceState::kChecking && dtls == DtlsState::kConnecting) return State::kConnecting;
  return State::kNew;
}

namespace {

// The default branch takes in the enum's end marker, kIceConnectionMax, which is not a real state.
IceState FromLib(lib::PeerConnectionInterface::IceConnectionState s) {
  using S = lib::PeerConnectionInterface::IceConnectionState;
  switch (s) {
    case S::kIceConnectionNew: return IceState::kNew;
    case S::kIceConnectionChecking: return IceState::kChecking;
    case S::kIceConnectionConnected: return IceState::kConnected;
    case S::kIceConnectionCompleted: return IceState::kCompleted;
    case S::kIceConnectionFailed: return IceState::kFailed;
    case S::kIceConnectionDisconnected: return IceState::kDisconnected;
    case S::kIceConnectionClosed: return IceState::kClosed;
    default: return IceState::kNew;
  }
}

// With no default in the switch, a compiler can warn when the enum gains a value; the return after
// it covers a value outside the enum.
IceState FromLib(lib::IceTransportState s) {
  using S = lib::IceTransportState;
  switch (s) {
    case S::kNew: return IceState::kNew;
    case S::kChecking: return IceState::kChecking;
    case S::kConnected: return IceState::kConnected;
    case S::kCompleted: return IceState::kCompleted;
    case S::kFailed: return IceState::kFailed;
    case S::kDisconnected: return IceState::kDisconnected;
    case S::kClosed: return IceState::kClosed;
  }
  return IceState::kNew;
}

DtlsState FromLib(lib::DtlsTransportState s) {
  switch (s) {
    case lib::DtlsTransportState::kNew: return DtlsState::kNew;
    case lib::DtlsTransportState::kConnecting: return DtlsState::kConnecting;
    case lib::DtlsTransportState::kConnected: return DtlsState::kConnected;
    case lib::DtlsTransportState::kClosed: return DtlsState::kClosed;
    case lib::DtlsTransportState::kFailed: return DtlsState::kFailed;
    default: return DtlsState::kNew;
  }
}

constexpr int kWeakCheckIntervalMs = 10;

// Puts the failed step in front of the library's message. Some errors carry no message, and then
// the name of the error type is used so that the text still says something, as in "set local
// description: INVALID_STATE".
Error LibError(const lib::RTCError& e, const char* what) {
  std::string msg = e.message();
  if (msg.empty()) msg = lib::ToString(e.type());
  return errors::New(std::string(what) + ": " + msg);
}

Result<std::unique_ptr<lib::SessionDescriptionInterface>> ParseDescription(
    const SessionDescription& d) {
  auto type = lib::SdpTypeFromString(d.type);
  if (!type || *type == lib::SdpType::kRollback) {
    return errors::New("unknown session description type \"" + d.type + "\"");
  }
  lib::SdpParseError perr;
  auto desc = lib::CreateSessionDescription(*type, d.sdp, &perr);
  if (!desc) {
    std::string msg = "parse session description: " + perr.description;
    if (!perr.line.empty()) msg += " (line \"" + perr.line + "\")";
    return errors::New(msg);
  }
  return desc;
}

Result<std::unique_ptr<lib::IceCandidateInterface>> ParseCandidate(const std::string& mid,
                                                                   int index,
                                                                   const std::string& text) {
  if (text.rfind("candidate:", 0) != 0 && text.rfind("a=candidate:", 0) != 0) {
    return errors::New("parse candidate: not a candidate attribute");
  }
  lib::SdpParseError perr;
  std::unique_ptr<lib::IceCandidateInterface> c(lib::CreateIceCandidate(mid, index, text, &perr));
  if (!c) return errors::New("parse candidate: " + perr.description);
  return c;
}

}  // namespace

// The library answers an offer that leaves the DTLS role open as the client,
// and starts its handshake as soon as its own checks succeed, which is before
// a controlling peer has nominated the pair. Peers that drop a ClientHello
// that early (pion does) only see it again at the 1 s retransmission. As the
// server we send nothing until the offerer's ClientHello comes, and the
// library keeps one that arrives before its own transport is ready.
void TakeDtlsServerRole(std::string_view offer, std::string& answer) {
  constexpr std::string_view key = "a=setup:";
  auto roles = [&](std::string_view sdp, auto&& fn) {
    for (size_t at = sdp.find(key); at != std::string_view::npos; at = sdp.find(key, at + 1)) {
      const size_t start = at + key.size();
      size_t end = sdp.find_first_of("\r\n", start);
      if (end == std::string_view::npos) end = sdp.size();
      fn(start, sdp.substr(start, end - start));
    }
  };
  bool open = false, fixed = false;
  roles(offer, [&](size_t, std::string_view role) { (role == "actpass" ? open : fixed) = true; });
  if (!open || fixed) return;
  std::vector<size_t> active;
  roles(answer, [&](size_t start, std::string_view role) {
    if (role == "active") active.push_back(start);
  });
  for (auto it = active.rbegin(); it != active.rend(); ++it) answer.replace(*it, 6, "passive");
}

namespace {

// Serialises the description with the candidates it holds by now, so a later call can give a
// longer text. The pointer must not be null.
SessionDescription ToOurs(const lib::SessionDescriptionInterface* d) {
  SessionDescription out;
  out.type = lib::SdpTypeToString(d->GetType());
  d->ToString(&out.sdp);
  return out;
}

using DescResult = Result<SessionDescription>;

// Passes the result of an offer or answer to the waiting thread. The Waiter is shared because the
// caller may give up first; a late result then still has a live object to go to.
class CreateObserver : public lib::CreateSessionDescriptionObserver {
 public:
  explicit CreateObserver(std::shared_ptr<Waiter<DescResult>> w) : w_(std::move(w)) {}
  void OnSuccess(lib::SessionDescriptionInterface* desc) override {
    // The library hands over ownership here, so the description is freed once its text has been
    // copied.
    std::unique_ptr<lib::SessionDescriptionInterface> own(desc);
    w_->Set(ToOurs(own.get()));
  }
  void OnFailure(lib::RTCError error) override { w_->Set(LibError(error, "create description")); }

 private:
  std::shared_ptr<Waiter<DescResult>> w_;
};

class SetLocalObserver : public lib::SetLocalDescriptionObserverInterface {
 public:
  explicit SetLocalObserver(std::shared_ptr<Waiter<Error>> w) : w_(std::move(w)) {}
  void OnSetLocalDescriptionComplete(lib::RTCError error) override {
    // A default-constructed Error means success, and an Error that tests true is a failure.
    w_->Set(error.ok() ? Error{} : LibError(error, "set local description"));
  }

 private:
  std::shared_ptr<Waiter<Error>> w_;
};

// Reports the outcome like SetLocalObserver, but runs a step of the connection's own first when
// the description was accepted.
class SetRemoteObserver : public lib::SetRemoteDescriptionObserverInterface {
 public:
  SetRemoteObserver(std::shared_ptr<Waiter<Error>> w, std::function<void()> on_ok)
      : w_(std::move(w)), on_ok_(std::move(on_ok)) {}
  void OnSetRemoteDescriptionComplete(lib::RTCError error) override {
    // Runs before the waiter is released, so by the time SetRemoteDescription returns success the
    // held candidates have been handed on and remote_set is true.
    if (error.ok()) on_ok_();
    w_->Set(error.ok() ? Error{} : LibError(error, "set remote description"));
  }

 private:
  std::shared_ptr<Waiter<Error>> w_;
  std::function<void()> on_ok_;
};

class StatsObserver : public lib::RTCStatsCollectorCallback {
 public:
  explicit StatsObserver(std::shared_ptr<Waiter<std::string>> w) : w_(std::move(w)) {}
  void OnStatsDelivered(const rtc::scoped_refptr<const lib::RTCStatsReport>& report) override {
    std::string type;
    for (const auto* t : report->GetStatsOfType<lib::RTCTransportStats>()) {
      if (!t->selected_candidate_pair_id.is_defined()) continue;
      const auto* pair =
          report->GetAs<lib::RTCIceCandidatePairStats>(*t->selected_candidate_pair_id);
      if (!pair || !pair->local_candidate_id.is_defined()) continue;
      const auto* local = report->GetAs<lib::RTCLocalIceCandidateStats>(*pair->local_candidate_id);
      if (local && local->candidate_type.is_defined()) {
        type = *local->candidate_type;
        break;
      }
    }
    w_->Set(std::move(type));
  }

 private:
  std::shared_ptr<Waiter<std::string>> w_;
};

}  // namespace

struct PeerConnection::Impl : public lib::PeerConnectionObserver {
  ~Impl() override;

  // Library callbacks, on the signalling thread.
  void OnSignalingChange(lib::PeerConnectionInterface::SignalingState) override {}
  void OnDataChannel(rtc::scoped_refptr<lib::DataChannelInterface> dc) override;
  void OnStandardizedIceConnectionChange(
      lib::PeerConnectionInterface::IceConnectionState s) override;
  void OnConnectionChange(lib::PeerConnectionInterface::PeerConnectionState) override {
    Recompute();
  }
  void OnIceGatheringChange(lib::PeerConnectionInterface::IceGatheringState s) override;
  void OnIceCandidate(const lib::IceCandidateInterface* candidate) override;

  void Recompute();
  void CandidateOut();
  void RemoteApplied();  // signalling thread, after a remote description was set
  void AddNow(const std::string& text);
  std::shared_ptr<DataChannel> Wrap(rtc::scoped_refptr<lib::DataChannelInterface> dc);
  void CloseChannels();

  std::shared_ptr<Factory> factory_handle;
  std::shared_ptr<Factory::Impl> factory;
  Config config;
  std::unique_ptr<internal::DialSocketFactory> socket_factory;  // freed on the network thread
  rtc::scoped_refptr<lib::PeerConnectionInterface> pc;

  mutable std::mutex mu;
  std::condition_variable cv;
  IceState ice = IceState::kNew;
  DtlsState dtls = DtlsState::kNew;
  State state = State::kNew;
  bool closed = false;
  bool remote_set = false;
  bool candidate_out = false;  // a first local candidate was handled, or gathering ended
  // The section that remote candidates are attached to, chosen by RemoteApplied. Meaningful only
  // once remote_set is true.
  std::string remote_mid;
  int remote_index = 0;
  std::vector<std::string> pending;
  // Weak, because the channels belong to the caller; the connection needs them just to mark them
  // closed.
  std::vector<std::weak_ptr<internal::ChannelCore>> channels;
  std::function<void(const std::string&)> on_candidate;
  std::function<void(State)> on_state;
  std::function<void(std::shared_ptr<DataChannel>)> on_channel;

  // Read and cleared on the signalling thread only: tasks posted there check
  // it before they touch this Impl.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  std::shared_ptr<internal::EventSink> sink;
  std::unique_ptr<internal::Dispatcher> dispatcher;  // last: joined before the rest goes
};

// The order matters. Posted events hold a raw pointer to this Impl, so event delivery is shut down
// before anything they use goes away. This also runs when Create fails halfway, in which case pc
// is still null.
PeerConnection::Impl::~Impl() {
  sink->Cut();
  dispatcher->Stop();
  // First, so that blocked readers return before the connection goes.
  CloseChannels();
  // Runs on the signalling thread, so a posted task either finishes earlier with a whole Impl or
  // runs later, finds false and leaves it alone.
  factory->signaling->BlockingCall([this] { *alive = false; });
  if (pc) {
    pc->Close();
    pc = nullptr;
  }
  // Comes after pc is released, because the connection's port allocator holds a raw pointer to
  // this socket factory.
  if (socket_factory) factory->network->BlockingCall([this] { socket_factory.reset(); });
}

std::shared_ptr<DataChannel> PeerConnection::Impl::Wrap(
    rtc::scoped_refptr<lib::DataChannelInterface> dc) {
  std::weak_ptr<internal::ChannelCore> core;
  auto ch = WrapChannel(factory, sink, std::move(dc), &core);
  std::lock_guard lk(mu);
  std::erase_if(channels, [](const auto& w) { return w.expired(); });
  channels.push_back(std::move(core));
  return ch;
}

// Marks the channels that still exist as closed. The list is swapped out so that MarkClosed runs
// without mu held, and a second call, such as the destructor's after Close, finds it empty.
void PeerConnection::Impl::CloseChannels() {
  std::vector<std::weak_ptr<internal::ChannelCore>> all;
  {
    std::lock_guard lk(mu);
    all.swap(channels);
  }
  for (auto& w : all) {
    if (auto core = w.lock()) core->MarkClosed();
  }
}

void PeerConnection::Impl::OnDataChannel(rtc::scoped_refptr<lib::DataChannelInterface> dc) {
  // Wrapped here rather than in the posted event, so that a close arriving before the handler runs
  // already reaches this channel.
  auto ch = Wrap(std::move(dc));
  sink->Post([this, ch] {
    std::function<void(std::shared_ptr<DataChannel>)> fn;
    {
      std::lock_guard lk(mu);
      fn = on_channel;
    }
    if (fn) fn(ch);
  });
}

void PeerConnection::Impl::OnStandardizedIceConnectionChange(
    lib::PeerConnectionInterface::IceConnectionState s) {
  {
    // The lock has to end before Recompute, which takes the same non-recursive mutex.
    std::lock_guard lk(mu);
    ice = FromLib(s);
  }
  Recompute();
}

void PeerConnection::Impl::Recompute() {
  // Once the transports exist, ICE and DTLS are read together on the network
  // thread: the ICE notification can trail the start of the DTLS handshake,
  // and a stale ICE state would pair "checking" with "connecting".
  std::optional<IceState> i;
  DtlsState d = DtlsState::kNew;
  if (auto sctp = pc ? pc->GetSctpTransport() : nullptr) {
    if (auto t = sctp->Information().dtls_transport()) {
      factory->network->BlockingCall([&] {
        d = FromLib(t->Information().state());
        if (auto it = t->ice_transport(); it && it->internal())
          i = FromLib(it->internal()->GetIceTransportState());
      });
    }
  }
  State now;
  {
    std::lock_guard lk(mu);
    dtls = d;
    if (i) ice = *i;
    now = closed ? State::kClosed : DeriveState(ice, dtls);
    if (now == state) return;
    state = now;
  }
  cv.notify_all();
  sink->Post([this, now] {
    std::function<void(State)> fn;
    {
      std::lock_guard lk(mu);
      fn = on_state;
    }
    if (fn) fn(now);
  });
}

void PeerConnection::Impl::OnIceCandidate(const lib::IceCandidateInterface* candidate) {
  std::string text;
  if (!candidate || !candidate->ToString(&text)) return;
  sink->Post([this, text] {
    std::function<void(const std::string&)> fn;
    {
      std::lock_guard lk(mu);
      fn = on_candidate;
    }
    if (fn) fn(text);
    CandidateOut();
  });
}

void PeerConnection::Impl::OnIceGatheringChange(lib::PeerConnectionInterface::IceGatheringState s) {
  // Posted, so that it comes after the candidates gathered before it.
  if (s == lib::PeerConnectionInterface::kIceGatheringComplete)
    sink->Post([this] { CandidateOut(); });
}

void PeerConnection::Impl::CandidateOut() {
  {
    std::lock_guard lk(mu);
    if (candidate_out) return;
    candidate_out = true;
  }
  cv.notify_all();
}

// Gives one candidate to the library, attached to the section RemoteApplied picked. Must run on
// the signalling thread and after remote_set became true.
void PeerConnection::Impl::AddNow(const std::string& text) {
  std::string mid;
  int index;
  {
    std::lock_guard lk(mu);
    mid = remote_mid;
    index = remote_index;
  }
  auto c = ParseCandidate(mid, index, text);
  // AddRemoteCandidate has already reported malformed text to its caller; nobody is waiting for an
  // answer at this point.
  if (!c.ok()) return;
  // A candidate the transport refuses (stale ufrag, unknown section) is dropped,
  // as the peer may well trickle more than one generation.
  pc->AddIceCandidate(std::move(c).value(), [](lib::RTCError) {});
}

// Remembers which section candidates belong to, then releases the held ones. With sections audio
// "0" and data "1" it picks mid "1" and index 1.
void PeerConnection::Impl::RemoteApplied() {
  std::string mid;
  int index = 0;
  if (const auto* rd = pc->remote_description(); rd && rd->description()) {
    const auto& contents = rd->description()->contents();
    for (size_t i = 0; i < contents.size(); ++i) {
      const auto* media = contents[i].media_description();
      if (media && media->type() == cricket::MEDIA_TYPE_DATA) {
        mid = contents[i].name;
        index = static_cast<int>(i);
        break;
      }
    }
    // With no data section the first one serves, and index is still 0 to match it.
    if (mid.empty() && !contents.empty()) mid = contents[0].name;
  }
  std::vector<std::string> held;
  {
    // Setting the flag and taking the queue under one lock leaves no gap: a concurrent
    // AddRemoteCandidate either gets into this batch or sees remote_set and posts a task, which
    // runs after this function has finished on the signalling thread.
    std::lock_guard lk(mu);
    remote_mid = mid;
    remote_index = index;
    remote_set = true;
    held.swap(pending);
  }
  for (const auto& text : held) AddNow(text);
  Recompute();
}

PeerConnection::PeerConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because unique_ptr needs the complete Impl type to delete it.
PeerConnection::~PeerConnection() = default;

Result<std::unique_ptr<PeerConnection>> PeerConnection::Create(std::shared_ptr<Factory> factory,
                                                               Config config) {
  if (!factory) return errors::New("create peer connection: no factory");
  auto impl = std::make_unique<Impl>();
  impl->factory_handle = factory;
  impl->factory = factory->impl();
  impl->config = std::move(config);
  impl->dispatcher = std::make_unique<internal::Dispatcher>();
  impl->sink = std::make_shared<internal::EventSink>(impl->dispatcher.get());
  const Config& cfg = impl->config;

  lib::PeerConnectionInterface::RTCConfiguration rc;
  rc.sdp_semantics = lib::SdpSemantics::kUnifiedPlan;
  for (const auto& s : cfg.ice_servers) {
    lib::PeerConnectionInterface::IceServer is;
    is.urls = s.urls;
    is.username = s.username;
    // OAuth credentials travel in signalling only; the library has no use for them.
    if (s.credential_type == CredentialType::kPassword) {
      if (auto text = s.CredentialText()) is.password = *text;
    }
    rc.servers.push_back(std::move(is));
  }
  rc.type = cfg.policy == TransportPolicy::kRelay ? lib::PeerConnectionInterface::kRelay
                                                  : lib::PeerConnectionInterface::kAll;
  int extra_flags = 0;
  if (cfg.network == NetworkMode::kUdp4) {
    rc.disable_ipv6 = true;
    rc.tcp_candidate_policy = lib::PeerConnectionInterface::kTcpCandidatePolicyDisabled;
  } else {
    rc.disable_ipv6 = false;
    rc.tcp_candidate_policy = lib::PeerConnectionInterface::kTcpCandidatePolicyEnabled;
    extra_flags = cricket::PORTALLOCATOR_DISABLE_UDP | cricket::PORTALLOCATOR_DISABLE_STUN;
  }
  if (cfg.tcp_dialer && cfg.policy == TransportPolicy::kRelay) {
    // The library allocates on TURN once per interface, and each allocation
    // is one stream of the dialer's: gather on the default route only.
    extra_flags |= cricket::PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION;
  }
  const int disconnected = static_cast<int>(cfg.disconnected_timeout.count());
  rc.ice_connection_receiving_timeout = disconnected;
  rc.ice_unwritable_timeout = disconnected;
  rc.ice_inactive_timeout = static_cast<int>(cfg.failed_timeout.count());
  rc.ice_check_interval_strong_connectivity = static_cast<int>(cfg.keepalive_interval.count());

  // Until a pair works, checks go out at this pace (the library's own is
  // 48 ms): a first check that a TURN server drops, before the peer's
  // permission is in place, is then repeated sooner.
  rc.ice_check_interval_weak_connectivity = kWeakCheckIntervalMs;

  Impl* raw = impl.get();
  std::unique_ptr<cricket::BasicPortAllocator> allocator;
  raw->factory->network->BlockingCall([&] {
    raw->socket_factory =
        std::make_unique<internal::DialSocketFactory>(raw->factory->network.get(), cfg.tcp_dialer);
    allocator = std::make_unique<cricket::BasicPortAllocator>(raw->factory->network_manager.get(),
                                                              raw->socket_factory.get());
    allocator->set_flags(allocator->flags() | extra_flags);
  });
  cricket::BasicPortAllocator* ports = allocator.get();
  lib::PeerConnectionDependencies deps(raw);
  deps.allocator = std::move(allocator);
  auto r = raw->factory->pcf->CreatePeerConnectionOrError(rc, std::move(deps));
  if (!r.ok()) return LibError(r.error(), "create peer connection");
  raw->pc = r.MoveValue();
  // The connection paces gathering at 50 ms per step (host UDP, then TURN,
  // then host TCP), so a relay candidate, the only one in relay mode, waits
  // one step for nothing. Gather everything at once.
  raw->factory->network->BlockingCall([ports] { ports->set_step_delay(0); });
  return std::unique_ptr<PeerConnection>(new PeerConnection(std::move(impl)));
}

const Config& PeerConnection::GetConfig() const { return impl_->config; }

void PeerConnection::OnLocalCandidate(std::function<void(const std::string&)> fn) {
  std::lock_guard lk(impl_->mu);
  impl_->on_candidate = std::move(fn);
}

void PeerConnection::OnStateChange(std::function<void(State)> fn) {
  std::lock_guard lk(impl_->mu);
  impl_->on_state = std::move(fn);
}

void PeerConnection::OnDataChannel(std::function<void(std::shared_ptr<DataChannel>)> fn) {
  std::lock_guard lk(impl_->mu);
  impl_->on_channel = std::move(fn);
}

// Starts the request and waits. There are two layers of outcome: an empty r means the context
// ended first, while a filled r holds either the description or the library's error.
Result<SessionDescription> PeerConnection::CreateOffer(const Context& ctx) {
  auto w = std::make_shared<Waiter<DescResult>>();
  // The raw pointer is enough because the library takes its own reference during the call, before
  // the temporary one is released.
  impl_->pc->CreateOffer(rtc::make_ref_counted<CreateObserver>(w).get(),
                         lib::PeerConnectionInterface::RTCOfferAnswerOptions());
  auto r = w->Wait(ctx);
  if (!r) return errors::Wrap(ctx.Err(), "create offer");
  if (!r->ok()) return errors::Wrap(r->error(), "create offer");
  return std::move(*r).value();
}

Result<SessionDescription> PeerConnection::CreateAnswer(const Context& ctx) {
  auto w = std::make_shared<Waiter<DescResult>>();
  impl_->pc->CreateAnswer(rtc::make_ref_counted<CreateObserver>(w).get(),
                          lib::PeerConnectionInterface::RTCOfferAnswerOptions());
  auto r = w->Wait(ctx);
  if (!r) return errors::Wrap(ctx.Err(), "create answer");
  if (!r->ok()) return errors::Wrap(r->error(), "create answer");
  SessionDescription answer = std::move(*r).value();
  if (auto offer = RemoteDescription()) TakeDtlsServerRole(offer->sdp, answer.sdp);
  return answer;
}

// When the context ends, only the wait stops: the library may still apply the description
// afterwards. Applying it starts candidate gathering, so OnLocalCandidate should be installed
// before this call.
Error PeerConnection::SetLocalDescription(const Context& ctx, const SessionDescription& desc) {
  auto d = ParseDescription(desc);
  if (!d.ok()) return d.error();
  auto w = std::make_shared<Waiter<Error>>();
  impl_->pc->SetLocalDescription(std::move(d).value(), rtc::make_ref_counted<SetLocalObserver>(w));
  auto r = w->Wait(ctx);
  if (!r) return ctx.Err();
  return *r;
}

Error PeerConnection::SetRemoteDescription(const Context& ctx, const SessionDescription& desc) {
  auto d = ParseDescription(desc);
  if (!d.ok()) return d.error();
  auto w = std::make_shared<Waiter<Error>>();
  Impl* impl = impl_.get();
  // Ahead of anything the description sets off there.
  impl_->factory->network->PostTask([] { Factory::Prepare(); });
  // The observer runs on the signalling thread, possibly after our wait gave up.
  impl_->pc->SetRemoteDescription(std::move(d).value(), rtc::make_ref_counted<SetRemoteObserver>(
                                                            w, [impl, alive = impl_->alive] {
                                                              if (*alive) impl->RemoteApplied();
                                                            }));
  auto r = w->Wait(ctx);
  if (!r) return ctx.Err();
  return *r;
}

// Reads the description on the signalling thread, where the library may replace it, and copies it
// to text before returning. Empty until a local description is applied.
std::optional<SessionDescription> PeerConnection::LocalDescription() const {
  auto pc = impl_->pc;
  return impl_->factory->signaling->BlockingCall([&]() -> std::optional<SessionDescription> {
    if (const auto* d = pc->local_description()) return ToOurs(d);
    return std::nullopt;
  });
}

std::optional<SessionDescription> PeerConnection::RemoteDescription() const {
  auto pc = impl_->pc;
  return impl_->factory->signaling->BlockingCall([&]() -> std::optional<SessionDescription> {
    if (const auto* d = pc->remote_description()) return ToOurs(d);
    return std::nullopt;
  });
}

// Success means the text was well formed and was queued, not that the transport took it: AddNow
// drops later refusals silently.
Error PeerConnection::AddRemoteCandidate(const std::string& candidate) {
  // Checked here so a malformed text is an error for the caller, also while held.
  if (auto c = ParseCandidate("0", 0, candidate); !c.ok()) return c.error();
  {
    // The closed test, the remote_set test and the push share one lock, which pairs with the swap
    // in RemoteApplied; otherwise a candidate could be queued after the flush and stay there.
    std::lock_guard lk(impl_->mu);
    if (impl_->closed) return errors::New("add candidate: peer connection closed");
    if (!impl_->remote_set) {
      impl_->pending.push_back(candidate);
      return {};
    }
  }
  // On the signalling thread, so that it queues behind a flush of held ones.
  Impl* impl = impl_.get();
  impl_->factory->signaling->PostTask([impl, candidate, alive = impl_->alive] {
    if (*alive) impl->AddNow(candidate);
  });
  return {};
}

bool PeerConnection::WaitLocalCandidate(const Context& ctx) {
  auto reg = ctx.OnDone([this] {
    { std::lock_guard lk(impl_->mu); }
    impl_->cv.notify_all();
  });
  std::unique_lock lk(impl_->mu);
  impl_->cv.wait(lk, [&] { return impl_->candidate_out || impl_->closed || ctx.Done(); });
  return impl_->candidate_out;
}

State PeerConnection::GetState() const {
  std::lock_guard lk(impl_->mu);
  return impl_->state;
}

// Waits through kDisconnected, from which a connection can recover, and ends on connected, failed,
// closed or a finished context.
Error PeerConnection::WaitConnected(const Context& ctx) {
  // Taking and dropping mu before the notify prevents a lost wakeup: the waiter has either not
  // tested its condition yet or is already asleep. The registration is declared before the lock
  // below, so it is destroyed after mu has been released.
  auto reg = ctx.OnDone([this] {
    { std::lock_guard lk(impl_->mu); }
    impl_->cv.notify_all();
  });
  std::unique_lock lk(impl_->mu);
  impl_->cv.wait(lk, [&] {
    return impl_->state == State::kConnected || impl_->state == State::kFailed ||
           impl_->state == State::kClosed || ctx.Done();
  });
  // The state is looked at before the context, so a connection that came up just as the deadline
  // passed still counts as success.
  if (impl_->state == State::kConnected) return {};
  if (impl_->state == State::kFailed || impl_->state == State::kClosed) {
    return errors::New(std::string("peer connection ") + StateName(impl_->state));
  }
  return ctx.Err();
}

Result<std::string> PeerConnection::SelectedLocalCandidateType(const Context& ctx) {
  auto w = std::make_shared<Waiter<std::string>>();
  impl_->pc->GetStats(rtc::make_ref_counted<StatsObserver>(w).get());
  auto r = w->Wait(ctx);
  if (!r) return errors::Wrap(ctx.Err(), "get stats");
  return std::move(*r);
}

Result<std::shared_ptr<DataChannel>> PeerConnection::CreateDataChannel(const std::string& label,
                                                                       const ChannelOptions& opts) {
  lib::DataChannelInit init;
  init.ordered = opts.ordered;
  init.protocol = opts.protocol;
  // Not negotiated out of band, so the channel is announced to the peer, where it arrives as an
  // incoming data channel.
  init.negotiated = false;
  auto r = impl_->pc->CreateDataChannelOrError(label, &init);
  if (!r.ok()) return LibError(r.error(), "create data channel");
  return impl_->Wrap(r.MoveValue());
}

// May be called repeatedly; calls after the first return at once.
void PeerConnection::Close() {
  {
    std::lock_guard lk(impl_->mu);
    if (impl_->closed) return;
    // Set before anything is torn down, so that AddRemoteCandidate refuses new input and each
    // later Recompute yields kClosed.
    impl_->closed = true;
  }
  // Before pc is closed, for the same reason as in the destructor: a network thread held up by a
  // full receive queue has to be let go first.
  impl_->CloseChannels();
  impl_->pc->Close();
  // Publishes kClosed without relying on a library callback, which wakes threads in WaitConnected
  // and tells the state handler.
  impl_->Recompute();
}

}  // namespace jovix::platform::webrtc
