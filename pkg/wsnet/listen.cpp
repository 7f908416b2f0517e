#include "pkg/wsnet/listen.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "lib/xio/xio.h"
#include "pkg/jovixsdk/legacy/http_error.h"
#include "pkg/wsnet/conn.h"
#include "pkg/wsnet/ice_check.h"
#include "pkg/wsnet/listen_dial.h"
#include "pkg/wsnet/rtc.h"
#include "pkg/wsnet/signal.h"
#include "pkg/wsnet/turn_proxy.h"
#include "platform/json/decoder.h"
#include "platform/json/record.h"
#include "platform/sync/channel.h"
#include "platform/sync/task_group.h"
#include "platform/url/url.h"
#include "platform/websocket/websocket.h"
#include "platform/yamux/session.h"
#include "slog/slog.h"

namespace jovix::wsnet {

std::atomic<std::chrono::milliseconds> connectionRetryInterval{std::chrono::milliseconds(1000)};

namespace errors = platform::errors;
namespace pctx = platform::context;
namespace rtc = platform::webrtc;
namespace websocket = platform::websocket;
namespace yamux = platform::yamux;

namespace {

// How long a connection still being set up when its signalling ends may take
// to connect before it is closed.
constexpr std::chrono::seconds kSettleAfterSignalling{5};
// How long the answer waits for the first local candidate to go ahead of it.
// Host candidates take about a millisecond, a relay one a TURN round trip.
constexpr std::chrono::milliseconds kFirstCandidateWait{200};

// The broker WebSocket as the byte stream under the yamux session.
class brokerStream : public yamux::ByteStream {
 public:
  explicit brokerStream(websocket::Conn c) : nc_(std::move(c)) {}
  Result<size_t> Read(const Context& ctx, std::span<uint8_t> buf) override {
    auto n = nc_.Read(ctx, std::span<char>(reinterpret_cast<char*>(buf.data()), buf.size()));
    if (!n.ok()) return n.error();
    if (*n == 0) return yamux::ErrEOF;
    return *n;
  }
  Error Write(const Context& ctx, std::span<const uint8_t> buf) override {
    return nc_.Write(ctx, std::string_view(reinterpret_cast<const char*>(buf.data()), buf.size()));
  }
  Error Close() override { return nc_.Close(); }

 private:
  websocket::NetConn nc_;
};

std::string URLList(const platform::json::List<std::string>& urls) {
  std::string out = "[";
  for (size_t i = 0; i < urls.size(); i++) {
    if (i > 0) out += " ";
    out += urls[i];
  }
  return out + "]";
}

}  // namespace

struct listener::State {
  std::string broker;
  std::string turnProxyAuthToken;
  slog::Logger log;
  Context ctx;
  pctx::CancelFunc cancel;

  std::mutex connClosersMut;
  std::vector<std::shared_ptr<rtc::PeerConnection>> connClosers;
  bool closed = false;
  std::condition_variable closedCv;

  std::mutex wsMu;
  std::optional<websocket::Conn> ws;
  std::shared_ptr<yamux::Session> mux;
  std::vector<std::shared_ptr<yamux::Session>> oldMux;

  std::atomic<int64_t> nextConnNumber{0};
  // A finished thread is joined by the next Go, so a long-running agent does
  // not pile them up.
  platform::sync::TaskGroup tasks;
  std::jthread reconnect;

  bool isClosed() {
    std::lock_guard lk(connClosersMut);
    return closed;
  }

  // Moves the connections that have failed or closed out of connClosers, so
  // their threads and library state go. The caller drops them outside the
  // lock and never on one of their own callback threads: dropping one waits
  // for its running callback.
  std::vector<std::shared_ptr<rtc::PeerConnection>> takeEndedLocked();
  void releaseEnded();

  Result<std::shared_ptr<platform::sync::Channel<Error>>> dial();
  void reconnectLoop(std::shared_ptr<platform::sync::Channel<Error>> failed);
  void negotiate(std::shared_ptr<yamux::Stream> stream);
};

namespace {

// One broker stream: the client's offer and candidates in, our answer,
// candidates and failure out.
struct session {
  listener::State* l;
  std::shared_ptr<yamux::Stream> stream;
  Context ctx;  // with "conn_id"
  std::mutex writeMu;
  std::mutex mu;  // guards closers and dialled
  std::vector<std::weak_ptr<dataChannelConn>> closers;
  // The proxy channels' local connections: a copy blocked writing to a peer
  // that does not read ends only when its connection is closed.
  std::vector<std::weak_ptr<netConn>> dialled;
  // The control channels' echoes read until their channel closes, which a
  // client that vanished never does: they are closed once the connection
  // has failed or closed.
  std::vector<std::weak_ptr<rtc::DataChannel>> controls;
  bool ended = false;

  Error write(std::string_view msg) {
    std::lock_guard lk(writeMu);
    return stream->Write(
        l->ctx, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(msg.data()), msg.size()));
  }
  void closeStreams() {
    std::vector<std::weak_ptr<dataChannelConn>> all;
    std::vector<std::weak_ptr<netConn>> conns;
    {
      std::lock_guard lk(mu);
      all.swap(closers);
      conns.swap(dialled);
    }
    for (auto& w : all) {
      if (auto c = w.lock()) (void)c->Close();
    }
    for (auto& w : conns) {
      if (auto c = w.lock()) (void)c->Close();
    }
  }
  void endControls() {
    std::vector<std::weak_ptr<rtc::DataChannel>> all;
    {
      std::lock_guard lk(mu);
      ended = true;
      all.swap(controls);
    }
    for (auto& w : all) {
      if (auto c = w.lock()) c->Close();
    }
  }
  // False when the connection has already ended.
  bool addControl(const std::shared_ptr<rtc::DataChannel>& dc) {
    std::lock_guard lk(mu);
    if (ended) return false;
    controls.push_back(dc);
    return true;
  }
};

void controlEcho(listener::State* l, Context ctx, std::shared_ptr<rtc::DataChannel> dc) {
  l->log.Debug(ctx, "control channel open");
  while (true) {
    l->log.Debug(ctx, "sending ping");
    auto m = dc->Read(l->ctx);
    if (!m.ok()) {
      l->log.Debug(ctx, "reading ping response failed", slog::Error(m.error()));
      return;
    }
    for (char c : m->data) {
      if (Error err = dc->Send(std::string_view(&c, 1)); !err.ok()) {
        l->log.Debug(ctx, "reading ping response failed", slog::Error(err));
        return;
      }
    }
  }
}

void serveProxyChannel(listener::State* l, std::shared_ptr<session> sess, Context ctx,
                       BrokerMessage offer, std::shared_ptr<rtc::DataChannel> dc) {
  l->log.Info(ctx, "data channel opened");
  DialChannelResponse res;
  std::shared_ptr<netConn> conn;
  auto addr = offer.getAddress(dc->Protocol());
  if (!addr.ok()) {
    res.Code = errors::As<notPermittedByPolicyError>(addr.error()) != nullptr
                   ? std::string(CodePermissionErr)
                   : std::string(CodeBadAddressErr);
    res.Err = addr.error().text();
  } else {
    l->log.Debug(ctx, "dialing remote address", slog::Field("network", addr->network),
                 slog::Field("addr", addr->address));
    auto dialed = dialNetwork(l->ctx, addr->network, addr->address);
    if (!dialed.ok()) {
      l->log.Debug(ctx, "failed to dial remote address");
      res.Code = std::string(CodeDialErr);
      res.Err = dialed.error().text();
      if (const auto* op = errors::As<netOpError>(dialed.error())) {
        res.Net = op->Net;
        res.Op = op->Op;
      }
    } else {
      conn = std::shared_ptr<netConn>(std::move(*dialed));
    }
  }

  l->log.Debug(ctx, "sending dc init message", slog::Field("msg", res));
  auto bytes = platform::json::Marshal(res);
  if (!bytes.ok()) {
    l->log.Debug(ctx, "failed to marshal dc init message", slog::Error(bytes.error()));
    dc->Close();
  } else if (Error err = dc->Send(*bytes); !err.ok()) {
    l->log.Debug(ctx, "failed to write dc init message", slog::Error(err));
  }
  if (!res.Err.empty()) {
    l->log.Debug(ctx, "closing data channel due to error", slog::Field("msg", res.Err));
    dc->Close();
    return;
  }
  if (!conn) return;  // the answer could not be encoded

  l->log.Debug(ctx, "data channel initialized, tunneling");
  auto stream = std::make_shared<dataChannelConn>(dc, std::nullopt);
  {
    std::lock_guard lk(sess->mu);
    sess->closers.push_back(stream);
    sess->dialled.push_back(conn);
  }
  l->tasks.Go([stream, conn] {
    (void)xio::Copy(*stream, *conn);
    (void)stream->Close();
  });
  (void)xio::Copy(*conn, *stream);
  (void)stream->Close();
  (void)conn->Close();
}

// Runs fn once the channel opens. The channel keeps its handlers, so the
// handler holds the channel only until it has run, or until the channel closes
// unopened: a channel must not keep itself alive.
void onOpenOnce(const std::shared_ptr<rtc::DataChannel>& dc,
                std::function<void(std::shared_ptr<rtc::DataChannel>)> fn) {
  std::weak_ptr<rtc::DataChannel> weak = dc;
  dc->OnClose([weak] {
    if (auto ch = weak.lock()) ch->OnOpen(nullptr);
  });
  dc->OnOpen([dc, fn = std::move(fn)] {
    // The running handler is a copy: clearing the stored one is safe.
    dc->OnOpen(nullptr);
    dc->OnClose(nullptr);
    fn(dc);
  });
}

}  // namespace

void listener::State::negotiate(std::shared_ptr<yamux::Stream> stream) {
  int64_t n = ++nextConnNumber;
  auto sess = std::make_shared<session>();
  sess->l = this;
  sess->stream = stream;
  sess->ctx = slog::With(ctx, slog::Field("conn_id", n));
  const Context& sctx = sess->ctx;
  log.Info(sctx, "accepted new session from broker connection, negotiating");

  std::shared_ptr<rtc::PeerConnection> pc;
  std::vector<std::string> pending;
  platform::json::Decoder dec([&](char* buf, size_t cap) -> Result<size_t> {
    auto r = stream->Read(ctx, std::span<uint8_t>(reinterpret_cast<uint8_t*>(buf), cap));
    if (!r.ok() && errors::Is(r.error(), yamux::ErrEOF)) return size_t{0};
    return r;
  });

  bool answered = false;
  auto fail = [&](const Error& err, bool streamEnded = false) {
    BrokerMessage m;
    m.Error = err.text();
    if (auto bytes = platform::json::Marshal(m); bytes.ok()) (void)sess->write(*bytes);
    (void)stream->Close();
    if (!pc || pc->GetState() == rtc::State::kConnected) return;
    // A client closes its signalling once its own side is connected, which
    // can be a moment before ours is: let a connection that is still being
    // set up finish before judging it.
    if (streamEnded && answered) {
      auto [wait, cancel] = pctx::WithTimeout(ctx, kSettleAfterSignalling);
      pctx::ScopedCancel done(cancel);
      if (pc->WaitConnected(wait).ok()) return;
    }
    pc->Close();
  };

  while (true) {
    BrokerMessage msg;
    if (Error err = dec.Decode(msg); !err.ok()) return fail(err, true);
    log.Debug(sctx, "received broker message", slog::Field("msg", maskedMessage{msg}));

    if (!msg.Candidate.empty()) {
      if (!pc) {
        pending.push_back(msg.Candidate);
        continue;
      }
      log.Debug(sctx, "adding ICE candidate", slog::Field("c", msg.Candidate));
      if (Error err = pc->AddRemoteCandidate(msg.Candidate); !err.ok()) {
        return fail(errors::Wrap(err, "accept ice candidate"));
      }
    }
    if (!msg.Offer) continue;

    if (msg.Servers.is_null()) return fail(errors::New("ICEServers must be provided"));
    std::vector<rtc::IceServer> servers(msg.Servers.begin(), msg.Servers.end());
    for (const auto& s : servers) {
      if (s.username == kTURNProxyMarker) continue;
      log.Debug(sctx, "validating ICE server", slog::Field("s", maskedICEServers({s})[0]));
      if (Error err = DialICE(ctx, s); !err.ok()) {
        return fail(errors::Wrap(err, "dial server " + URLList(s.urls)));
      }
    }
    std::optional<turnProxyDialer> proxy;
    if (!msg.TURNProxyURL.empty()) {
      auto u = platform::url::Parse(msg.TURNProxyURL);
      if (!u.ok()) return fail(errors::Wrap(u.error(), "parse turn proxy url"));
      proxy.emplace(*u, turnProxyAuthToken);
    }

    auto created = newPeerConnection(servers, proxy ? &*proxy : nullptr);
    if (!created.ok()) return fail(created.error());
    if (pc && pc->GetState() != rtc::State::kConnected)
      pc->Close();  // a second offer replaces the first
    pc = *created;
    std::vector<std::shared_ptr<rtc::PeerConnection>> ended;
    {
      std::lock_guard lk(connClosersMut);
      ended = takeEndedLocked();
      connClosers.push_back(pc);
      if (closed) pc->Close();
    }
    ended.clear();

    // The connection waits for a running callback before it goes, so the
    // callback may use it without holding a reference of its own (the last
    // reference must never be dropped on the callback's thread).
    rtc::PeerConnection* raw = pc.get();
    pc->OnStateChange([this, sess, raw](rtc::State state) {
      log.Info(sess->ctx, "connection state change",
               slog::Field("state", std::string(rtc::StateName(state))));
      if (state == rtc::State::kConnecting) {
        (void)sess->stream->Close();
        return;
      }
      if (state == rtc::State::kConnected) {
        auto proto = iceProto(ctx, *raw);
        if (!proto.ok()) {
          log.Warn(sess->ctx, "get candidate pair to log connection protocol",
                   slog::Error(proto.error()));
        } else {
          log.Info(sess->ctx, "connected", slog::Field("ice_proto", *proto));
        }
        return;
      }
      sess->closeStreams();
      if (state == rtc::State::kFailed || state == rtc::State::kClosed) {
        sess->endControls();
        // Released on a task: this thread is the connection's own.
        tasks.Go([this] { releaseEnded(); });
      }
    });
    auto flush = proxyICECandidates(*pc, [sess](std::string_view m) { return sess->write(m); });
    BrokerMessage offer = msg;
    pc->OnDataChannel([this, sess, offer](std::shared_ptr<rtc::DataChannel> dc) {
      if (dc->Protocol() == controlChannel) {
        onOpenOnce(dc, [this, sess](std::shared_ptr<rtc::DataChannel> ch) {
          if (!sess->addControl(ch)) ch->Close();
          tasks.Go([this, sess, ch] { controlEcho(this, sess->ctx, ch); });
        });
        return;
      }
      Context dctx =
          slog::With(sess->ctx, slog::Field("dc_id", dc->Id()),
                     slog::Field("dc_label", dc->Label()), slog::Field("dc_proto", dc->Protocol()));
      onOpenOnce(dc, [this, sess, dctx, offer](std::shared_ptr<rtc::DataChannel> ch) {
        tasks.Go([this, sess, dctx, offer, ch] { serveProxyChannel(this, sess, dctx, offer, ch); });
      });
    });

    log.Debug(sctx, "set remote description", slog::Field("offer", maskedDescription{*msg.Offer}));
    if (Error err = pc->SetRemoteDescription(ctx, *msg.Offer); !err.ok())
      return fail(errors::Wrap(err, "apply offer"));
    auto answer = pc->CreateAnswer(ctx);
    if (!answer.ok()) return fail(errors::Wrap(answer.error(), "create answer"));
    log.Debug(sctx, "set local description", slog::Field("answer", maskedDescription{*answer}));
    if (Error err = pc->SetLocalDescription(ctx, *answer); !err.ok())
      return fail(errors::Wrap(err, "set local answer"));
    {
      // A dialer that holds our candidates until the answer has them before
      // our checks arrive. pion takes the source of a check that comes first
      // for a peer-reflexive candidate, and waits 1 s before it uses one.
      auto [first, cancel] = pctx::WithTimeout(ctx, kFirstCandidateWait);
      pctx::ScopedCancel done(cancel);
      (void)pc->WaitLocalCandidate(first);
    }
    flush();

    BrokerMessage reply;
    reply.Answer = pc->LocalDescription();
    auto bytes = platform::json::Marshal(reply);
    if (!bytes.ok()) return fail(errors::Wrap(bytes.error(), "marshal"));
    log.Debug(sctx, "writing message", slog::Field("msg", maskedMessage{reply}));
    if (Error err = sess->write(*bytes); !err.ok()) return fail(errors::Wrap(err, "write"));
    answered = true;
    for (const auto& c : pending) {
      log.Debug(sctx, "adding pending ICE candidate", slog::Field("c", c));
      if (Error err = pc->AddRemoteCandidate(c); !err.ok())
        return fail(errors::Wrap(err, "add pending candidate"));
    }
    pending.clear();
  }
}

std::vector<std::shared_ptr<rtc::PeerConnection>> listener::State::takeEndedLocked() {
  std::vector<std::shared_ptr<rtc::PeerConnection>> ended;
  std::erase_if(connClosers, [&](const std::shared_ptr<rtc::PeerConnection>& pc) {
    auto state = pc->GetState();
    if (state != rtc::State::kFailed && state != rtc::State::kClosed) return false;
    ended.push_back(pc);
    return true;
  });
  return ended;
}

void listener::State::releaseEnded() {
  std::vector<std::shared_ptr<rtc::PeerConnection>> ended;
  {
    std::lock_guard lk(connClosersMut);
    ended = takeEndedLocked();
  }
  ended.clear();
}

Result<std::shared_ptr<platform::sync::Channel<Error>>> listener::State::dial() {
  log.Info(ctx, "connecting to broker", slog::Field("broker_url", maskedBrokerURL(broker)));
  {
    std::lock_guard lk(wsMu);
    if (ws) (void)ws->Close(websocket::StatusNormalClosure, "new connection inbound");
    if (mux) oldMux.push_back(std::move(mux));
  }
  // A previous session ended when its acceptor failed; joining it here keeps
  // its threads from adding up over reconnections.
  for (auto& old : oldMux) (void)old->Close();
  oldMux.clear();

  auto conn = websocket::Dial(ctx, broker);
  if (!conn.ok()) {
    if (const auto* refused = errors::As<websocket::HandshakeError>(conn.error())) {
      // The error's text may show its URL, which carries the agent token.
      return legacy::NewHTTPError(maskedBrokerURL(refused->url), refused->status_code,
                                  refused->body);
    }
    return conn.error();
  }
  auto mux_session = yamux::Session::Server(std::make_unique<brokerStream>(*conn), yamux::Config{});
  if (!mux_session.ok()) {
    (void)conn->Close(websocket::StatusNormalClosure, "");
    return errors::Wrap(mux_session.error(), "create multiplex");
  }
  std::shared_ptr<yamux::Session> session = std::move(*mux_session);
  {
    std::lock_guard lk(wsMu);
    ws = *conn;
    mux = session;
  }
  log.Info(ctx, "broker connection established");

  auto failed = std::make_shared<platform::sync::Channel<Error>>(1);
  tasks.Go([this, session, failed] {
    while (true) {
      auto stream = session->Accept(ctx);
      if (!stream.ok()) {
        (void)failed->Send(pctx::Background(), stream.error());
        return;
      }
      tasks.Go([this, s = *stream] { negotiate(s); });
    }
  });
  return failed;
}

void listener::State::reconnectLoop(std::shared_ptr<platform::sync::Channel<Error>> failed) {
  while (true) {
    // The acceptor's failure, the end of the context, or Close (which ends
    // ctx too).
    auto err = failed->Recv(ctx);
    if (!err || isClosed() || ctx.Done()) return;
    log.Warn(ctx, "disconnected from broker, reconnecting", slog::Error(*err));
    while (true) {
      if (ctx.WaitFor(connectionRetryInterval.load())) {
        if (!isClosed()) log.Error(ctx, "fatal error connecting to broker", slog::Error(ctx.Err()));
        return;
      }
      auto next = dial();
      if (next.ok()) {
        log.Info(ctx, "reconnected to broker");
        failed = *next;
        break;
      }
      if (ctx.Done()) continue;  // logged as fatal at the top of the loop
      log.Warn(ctx, "connecting to broker failed, retrying", slog::Error(next.error()));
    }
  }
}

Result<std::unique_ptr<listener>> Listen(const Context& ctx, std::string brokerURL,
                                         std::string turnProxyAuthToken, slog::Logger log) {
  auto s = std::make_shared<listener::State>();
  s->broker = std::move(brokerURL);
  s->turnProxyAuthToken = std::move(turnProxyAuthToken);
  s->log = std::move(log);
  std::tie(s->ctx, s->cancel) = pctx::WithCancel(ctx);
  auto l = std::make_unique<listener>(s);
  auto failed = s->dial();
  if (!failed.ok()) {
    s->closed = true;  // nothing to close: no log entry from the teardown
    return failed.error();
  }
  // Now rather than in the first session's connect time.
  platform::webrtc::Factory::Prepare();
  s->reconnect = std::jthread([raw = s.get(), f = *failed] { raw->reconnectLoop(f); });
  return l;
}

Error listener::Close() {
  s_->log.Info(pctx::Background(), "listener closed");
  std::vector<std::shared_ptr<rtc::PeerConnection>> pcs;
  {
    std::lock_guard lk(s_->connClosersMut);
    if (s_->closed) return errors::New("already closed");
    s_->closed = true;
    pcs = s_->connClosers;
  }
  for (auto& pc : pcs) pc->Close();
  Error result;
  {
    std::lock_guard lk(s_->wsMu);
    if (s_->ws) result = s_->ws->Close(websocket::StatusNormalClosure, "");
  }
  s_->cancel();
  return result;
}

listener::~listener() {
  bool closed;
  {
    std::lock_guard lk(s_->connClosersMut);
    closed = s_->closed;
  }
  if (!closed) (void)Close();
  s_->cancel();
  if (s_->reconnect.joinable()) s_->reconnect.join();
  std::shared_ptr<yamux::Session> mux;
  {
    std::lock_guard lk(s_->wsMu);
    mux = std::move(s_->mux);
    s_->ws.reset();
  }
  if (mux) (void)mux->Close();
  for (auto& old : s_->oldMux) (void)old->Close();
  (void)s_->tasks.Wait();
  std::vector<std::shared_ptr<rtc::PeerConnection>> pcs;
  {
    std::lock_guard lk(s_->connClosersMut);
    pcs.swap(s_->connClosers);
  }
  pcs.clear();
  // Callbacks that ran while the connections went may have started tasks.
  (void)s_->tasks.Wait();
}

}  // namespace jovix::wsnet
