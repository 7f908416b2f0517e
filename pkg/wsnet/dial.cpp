/*
 * Sets up a peer connection by trading JSON messages over a signalling stream, then runs pings and
 * streams over its data channels. DialWebsocket opens that stream and passes it to Dial, which
 * sends the offer, builds the Dialer and calls negotiate. There a watcher thread waits for the
 * connection while the calling thread reads the answer and candidates, and the watcher ends the
 * reading by closing the stream. Afterwards DialContext opens a channel per target and Ping uses
 * the control channel. The Closers list is shared with the state-change handler, so a lost
 * connection and Dialer::Close shut channels the same way.
 */
#include "pkg/wsnet/dial.h"

#include <fmt/format.h>

#include <condition_variable>
#include <cstring>

#include "pkg/jovixsdk/legacy/http_error.h"
#include "pkg/wsnet/rtc.h"
#include "pkg/wsnet/turn_proxy.h"
#include "platform/json/decoder.h"
#include "platform/json/parse.h"
#include "platform/json/writer.h"

namespace jovix::wsnet {

namespace errors = platform::errors;
namespace json = platform::json;
namespace pctx = platform::context;
namespace webrtc = platform::webrtc;
namespace websocket = platform::websocket;

using namespace std::chrono_literals;

const Error ErrConnectionClosed = errors::New("connection closed");
const Error ErrEOF = errors::New("EOF");

namespace {

constexpr auto kPingWait = 15s;
constexpr auto kDialAnswerWait = 5s;

// The deadline error of a bounded wait, or the caller's own error when its
// context ended first.
Error waitError(const Context& caller, const Context& bounded) {
  // The bounded context is made from the caller's and ends with it, so the caller is asked first.
  // A 5 s wait cut short after 2 s by the caller returns the caller's error.
  if (caller.Done()) return caller.Err();
  return bounded.Err();
}

// The message with its servers' credentials masked, for error texts.
BrokerMessage maskedMessageCopy(const BrokerMessage& msg) {
  BrokerMessage copy = msg;
  // A null list stays null instead of turning into an empty one, so the text keeps that
  // difference.
  if (!copy.Servers.is_null())
    copy.Servers = json::List<webrtc::IceServer>(maskedICEServers(copy.Servers));
  return copy;
}

}  // namespace

// The signalling stream; messages are written whole, one at a time.
struct Dialer::Signal {
  websocket::NetConn conn;
  Context ctx;
  // Taken by Write alone. Close does not wait for it, so a write in progress cannot hold up the
  // close.
  std::mutex writeMu;
  std::atomic<bool> closed{false};

  Signal(websocket::NetConn c, Context x) : conn(std::move(c)), ctx(std::move(x)) {}
  Error Write(std::string_view msg) {
    std::lock_guard lk(writeMu);
    return conn.Write(ctx, msg);
  }
  void Close() {
    // Set before the stream goes down, so that a read failing because of this close already finds
    // the flag true; negotiate relies on that to tell its own close from a real read error.
    closed = true;
    (void)conn.Close();
  }
};

// The channels a state change away from "connected" closes.
// The channels to close when the connection goes. Channels that are gone or
// closed are let go as new ones come, so a long-lived dialer does not keep
// every channel it ever opened.
struct Dialer::Closers {
  std::mutex mu;
  // Weak references: being tracked here does not keep a channel alive after its other owners let
  // it go.
  std::vector<std::weak_ptr<webrtc::DataChannel>> list;
  void Add(const std::shared_ptr<webrtc::DataChannel>& ch) {
    std::lock_guard lk(mu);
    // Pruning happens on Add and nowhere else, so the last closed channel stays listed until
    // another one comes. A channel that is still closing is kept.
    std::erase_if(list, [](const std::weak_ptr<webrtc::DataChannel>& w) {
      auto c = w.lock();
      return !c || c->State() == webrtc::ChannelState::kClosed;
    });
    list.push_back(ch);
  }
  void CloseAll() {
    std::vector<std::weak_ptr<webrtc::DataChannel>> taken;
    {
      // The list is emptied under the lock but the channels are closed after it is released, so no
      // channel's Close runs with mu held. A second call finds an empty list and does nothing.
      std::lock_guard lk(mu);
      taken.swap(list);
    }
    for (auto& w : taken) {
      if (auto ch = w.lock()) ch->Close();
    }
  }
};

Result<std::string> DialOptions::MarshalJSON() const {
  json::Writer w;
  w.BeginObject();
  // A logger has no useful JSON form, so the entry shows just whether one is set: {} or null.
  w.Key("Log");
  if (Log) {
    w.Raw("{}");
  } else {
    w.Null();
  }
  w.Key("ICEServers");
  auto servers = json::Marshal(maskedICEServers(ICEServers));
  if (!servers.ok()) return servers.error();
  w.Raw(*servers);
  w.Key("TURNProxyAuthToken");
  w.String(slog::Mask(TURNProxyAuthToken));
  w.Key("TURNRemoteProxyURL");
  if (TURNRemoteProxyURL) {
    w.String(TURNRemoteProxyURL->Redacted());
  } else {
    w.Null();
  }
  w.Key("TURNLocalProxyURL");
  if (TURNLocalProxyURL) {
    w.String(TURNLocalProxyURL->Redacted());
  } else {
    w.Null();
  }
  w.EndObject();
  return w.Take();
}

// Joins the URLs of the servers into one flat list and leaves out user names and credentials.
// Servers with URLs {a, b} and {c} give "ice: [a, b, c]".
std::string wrapError::text() const {
  std::string ice;
  for (size_t i = 0; i < iceServers_.size(); ++i) {
    if (i) ice += ", ";
    for (size_t j = 0; j < iceServers_[i].urls.size(); ++j) {
      if (j) ice += ", ";
      ice += iceServers_[i].urls[j];
    }
  }
  return fmt::format("{} (ice: [{}], rtc: {})", err_.text(), ice, webrtc::StateName(rtc_));
}

Result<std::unique_ptr<Dialer>> DialWebsocket(const Context& ctx, std::string_view brokerURL,
                                              std::optional<DialOptions> options,
                                              std::optional<websocket::DialOptions> wsOptions) {
  if (!options) options.emplace();
  if (!options->Log) options->Log.emplace();
  // Refers into options, so it must not be used once options has been moved into Dial below.
  const slog::Logger& log = *options->Log;
  log.Debug(ctx, "connecting to broker", slog::Field("broker", maskedBrokerURL(brokerURL)));
  auto ws =
      websocket::Dial(ctx, brokerURL, wsOptions ? std::move(*wsOptions) : websocket::DialOptions{});
  if (!ws.ok()) {
    // A HandshakeError means the server did answer over HTTP, so its status and body are kept for
    // the caller, with the URL masked. Other failures, such as a refused TCP connection, have no
    // status and are wrapped instead.
    if (const auto* refused = errors::As<websocket::HandshakeError>(ws.error())) {
      return legacy::NewHTTPError(maskedBrokerURL(refused->url), refused->status_code,
                                  refused->body);
    }
    return errors::Wrap(ws.error(), "dial websocket");
  }
  log.Debug(ctx, "connected to broker");
  websocket::NetConn stream(*ws);
  auto d = Dial(ctx, stream, std::move(options));
  // A no-op when the negotiation has closed it already.
  (void)stream.Close();
  return d;
}

Result<std::unique_ptr<Dialer>> Dial(const Context& ctx, websocket::NetConn conn,
                                     std::optional<DialOptions> options) {
  if (!options) options.emplace();
  if (!options->Log) options->Log.emplace();
  // A copy, because the state handlers and the Dialer go on logging after options is gone.
  const slog::Logger log = *options->Log;

  std::optional<turnProxyDialer> proxy;
  if (options->TURNLocalProxyURL)
    proxy.emplace(*options->TURNLocalProxyURL, options->TURNProxyAuthToken);
  // The logged copy leaves the logger out: an entry that held it would keep
  // its own sink alive.
  DialOptions logged = *options;
  logged.Log.reset();
  if (proxy) {
    log.Debug(ctx, "creating peer connection", slog::Field("options", logged),
              slog::Field("turn_proxy", *proxy));
  } else {
    // The typed null makes the field appear as null, so the entry has "turn_proxy" whether or not
    // a proxy is in use.
    log.Debug(ctx, "creating peer connection", slog::Field("options", logged),
              slog::Field("turn_proxy", static_cast<const turnProxyDialer*>(nullptr)));
  }
  auto pcr = newPeerConnection(options->ICEServers, proxy ? &*proxy : nullptr);
  if (!pcr.ok()) return errors::Wrap(pcr.error(), "create peer connection");
  std::shared_ptr<webrtc::PeerConnection> pc = *pcr;
  log.Debug(ctx, "created peer connection");

  // Reads the configuration and state before Close, which would change the state: a refusal by the
  // agent is reported with "rtc: new", not with a closed state. It needs pc, so the creation
  // failure above returns without it.
  auto fail = [&](Error err) -> Error {
    Error wrapped = errors::Make<wrapError>(err, pc->GetConfig().ice_servers, pc->GetState());
    pc->Close();
    return wrapped;
  };

  pc->OnStateChange([log, ctx](webrtc::State s) {
    log.Debug(ctx, "connection state change",
              slog::Field("state", std::string(webrtc::StateName(s))));
  });

  // Shared between the candidate callback and the Dialer, so a candidate that turns up late still
  // has a valid object to write to.
  auto sig = std::make_shared<Dialer::Signal>(std::move(conn), ctx);
  // Hooked up before SetLocalDescription, which starts the gathering of candidates. The returned
  // flush is called after the offer is written, since the agent cannot use a candidate before it
  // has the offer.
  auto flush = proxyICECandidates(*pc, [sig](std::string_view msg) { return sig->Write(msg); });

  log.Debug(ctx, "creating control channel", slog::Field("proto", std::string(controlChannel)));
  // Must come before CreateOffer: an offer describes data channels only if at least one exists
  // when it is made.
  auto ctrl =
      pc->CreateDataChannel(std::string(controlChannel), {std::string(controlChannel), true});
  if (!ctrl.ok()) return fail(errors::Wrap(ctrl.error(), "create control channel"));

  auto offer = pc->CreateOffer(ctx);
  if (!offer.ok()) return fail(errors::Wrap(offer.error(), "create offer"));
  log.Debug(ctx, "created offer", slog::Field("offer", maskedDescription{*offer}));
  if (Error err = pc->SetLocalDescription(ctx, *offer); !err.ok())
    return fail(errors::Wrap(err, "set local offer"));

  BrokerMessage msg;
  msg.Offer = *offer;
  // Wrapping the vector makes the field a list even when there are no servers, so the agent gets
  // an empty list and not null.
  msg.Servers = json::List<webrtc::IceServer>(options->ICEServers);
  if (options->TURNRemoteProxyURL) msg.TURNProxyURL = options->TURNRemoteProxyURL->String();
  log.Debug(ctx, "sending offer message", slog::Field("msg", maskedMessage{msg}));
  // The message goes out unmasked, since the agent needs the real credentials; masking applies to
  // the log entry above.
  auto text = json::Marshal(msg);
  if (!text.ok()) return fail(errors::Wrap(text.error(), "marshal offer message"));
  if (Error err = sig->Write(*text); !err.ok()) return fail(errors::Wrap(err, "write offer"));
  flush();

  // The constructor is private, which std::make_unique cannot reach from here.
  std::unique_ptr<Dialer> d(new Dialer());
  d->log_ = log;
  d->conn_ = sig;
  d->ctrl_ = *ctrl;
  d->rtc_ = pc;
  d->closers_ = std::make_shared<Dialer::Closers>();
  d->closers_->Add(d->ctrl_);
  if (Error err = d->negotiate(ctx); !err.ok())
    return fail(errors::Wrap(err, "negotiate rtc connection"));
  return d;
}

Error Dialer::negotiate(const Context& ctx) {
  // The watcher runs under a context of its own: the caller's ends no wait,
  // but a failed negotiation ends the watcher at once.
  auto [watchCtx, stopWatch] = pctx::WithCancel(pctx::Background());
  // Written by the watcher and read after it is joined, so it needs no lock.
  Error watchErr;
  std::jthread watcher([&, watchCtx = watchCtx] {
    Error err = waitForConnectionOpen(watchCtx, *rtc_);
    if (!err.ok()) {
      log_.Debug(ctx, "negotiation error", slog::Error(err));
      watchErr = errors::Wrap(err, "wait for connection to open");
    } else {
      auto closers = closers_;
      auto log = log_;
      // Takes the place of the logging handler from Dial once the connection is open. It captures
      // closers and log by value instead of this, so a late call does not touch the Dialer. Any
      // state other than kConnected closes the tracked channels.
      rtc_->OnStateChange([closers, log, ctx](webrtc::State s) {
        if (s == webrtc::State::kConnected) {
          log.Debug(ctx, "connected");
          return;
        }
        log.Warn(ctx, "closing connections due to connection state change",
                 slog::Field("pcs", std::string(webrtc::StateName(s))));
        closers->CloseAll();
      });
    }
    // Ends the read loop below.
    conn_->Close();
  });
  // Early returns from the read loop go through here. The watcher holds references to locals, so
  // it must end before they do, and without stopWatch the join would last as long as its wait. The
  // caller's err is returned, so the cancellation this causes in the watcher does not hide it.
  auto finish = [&](Error err) {
    stopWatch();
    watcher.join();
    return err;
  };

  log_.Debug(ctx, "beginning negotiation");
  json::Decoder dec([&](char* buf, size_t cap) -> Result<size_t> {
    return conn_->conn.Read(ctx, std::span<char>(buf, cap));
  });
  std::vector<std::string> pending;
  for (;;) {
    BrokerMessage msg;
    Error err = dec.Decode(msg);
    if (!err.ok()) {
      // Neither the agent ending the stream nor our own close is a failure here; the watcher's
      // result decides whether the dial worked.
      if (errors::Is(err, json::EndOfInput()) || conn_->closed) break;
      return finish(errors::Wrap(err, "read"));
    }
    log_.Debug(ctx, "got message from handshake conn", slog::Field("msg", maskedMessage{msg}));
    if (!msg.Candidate.empty()) {
      // A candidate can arrive ahead of the answer but cannot be added until the remote
      // description is set. If c1 and c2 come first, they wait in pending and are added in that
      // order right after the answer; a later c3 is added at once.
      if (!rtc_->RemoteDescription()) {
        pending.push_back(msg.Candidate);
        continue;
      }
      log_.Debug(ctx, "adding remote ICE candidate", slog::Field("c", msg.Candidate));
      if (Error e = rtc_->AddRemoteCandidate(msg.Candidate); !e.ok()) {
        return finish(errors::Wrap(e, "accept ice candidate: " + msg.Candidate));
      }
    } else if (msg.Answer) {
      log_.Debug(ctx, "received answer", slog::Field("a", maskedDescription{*msg.Answer}));
      if (Error e = rtc_->SetRemoteDescription(ctx, *msg.Answer); !e.ok())
        return finish(errors::Wrap(e, "set answer"));
      for (const auto& c : pending) {
        if (Error e = rtc_->AddRemoteCandidate(c); !e.ok()) {
          return finish(errors::Wrap(e, "accept pending ice candidate: " + c));
        }
      }
      pending.clear();
    } else if (!msg.Error.empty()) {
      log_.Debug(ctx, "got error from peer", slog::Field("err", msg.Error));
      return finish(errors::New("error from peer: " + msg.Error));
    } else {
      return finish(
          errors::New("unhandled message: " + json::FormatDetailed(maskedMessageCopy(msg))));
    }
  }
  // If the agent ended the stream early, this join waits until the connection opens or the
  // watcher's own time runs out.
  watcher.join();
  if (!watchErr.ok()) return watchErr;

  auto proto = iceProto(ctx, *rtc_);
  if (!proto.ok()) return errors::Wrap(proto.error(), "determine ICE connection protocol");
  log_.Debug(ctx, "connected", slog::Field("ice_proto", *proto));
  return {};
}

Dialer::~Dialer() {
  // Replaces the handler set in negotiate, so state changes after the Dialer is gone no longer log
  // or close channels.
  if (rtc_) rtc_->OnStateChange([](webrtc::State) {});
}

Error Dialer::Ping(const Context& ctx) {
  // Checked before waiting for the channel to open, so a channel already gone gives
  // ErrConnectionClosed and not an error from the wait.
  auto st = ctrl_->State();
  if (st == webrtc::ChannelState::kClosing || st == webrtc::ChannelState::kClosed) {
    return ErrConnectionClosed;
  }
  if (Error err = waitForDataChannelOpen(ctx, *ctrl_); !err.ok()) return err;
  // Held over both send and read, so pings running at once cannot take each other's replies. The
  // 15 s start after the send, so time spent waiting for this lock does not count.
  std::lock_guard lk(pingMut_);
  log_.Debug(ctx, "sending ping");
  if (Error err = ctrl_->Send("a"); !err.ok()) return errors::Wrap(err, "write");
  auto [bounded, cancel] = pctx::WithTimeout(ctx, kPingWait);
  pctx::ScopedCancel done(cancel);
  auto reply = ctrl_->Read(bounded);
  if (reply.ok()) return {};
  if (bounded.Done()) return waitError(ctx, bounded);
  if (errors::Is(reply.error(), webrtc::ErrChannelClosed)) return ErrEOF;
  return reply.error();
}

Result<std::unique_ptr<dataChannelConn>> Dialer::DialContext(const Context& ctx,
                                                             std::string_view network,
                                                             std::string_view address) {
  // The target travels as the channel's protocol, which tells the agent what to dial without a
  // further message: "tcp" and "localhost:80" give "tcp:localhost:80".
  std::string proto = fmt::format("{}:{}", network, address);
  Context lctx = slog::With(ctx, slog::Field("proto", proto));
  log_.Debug(lctx, "opening data channel");
  auto ch = rtc_->CreateDataChannel(std::string(proxyChannel), {proto, network != "udp"});
  if (!ch.ok()) return errors::Wrap(ch.error(), "create data channel");
  std::shared_ptr<webrtc::DataChannel> dc = *ch;
  // Tracked before the wait, so a connection lost while the channel is opening closes this one
  // too.
  closers_->Add(dc);
  std::optional<Result<webrtc::Message>> early;
  if (Error err = waitForDataChannelOpen(ctx, *dc); !err.ok()) {
    // The agent may open the channel, answer and close it before we look:
    // its answer is still queued and says why.
    auto st = dc->State();
    if (st != webrtc::ChannelState::kClosing && st != webrtc::ChannelState::kClosed) {
      return errors::Wrap(err, "wait for open");
    }
    auto [closing, stop] = pctx::WithTimeout(ctx, kDialAnswerWait);
    pctx::ScopedCancel stopped(stop);
    auto queued = dc->Read(closing);
    // The error of the wait is returned, not that of this second read, as it came first.
    if (!queued.ok()) return errors::Wrap(err, "wait for open");
    early = std::move(queued);
  }
  lctx = slog::With(lctx, slog::Field("dc_id", dc->Id()));
  log_.Debug(lctx, "data channel opened");
  log_.Debug(lctx, "data channel detached");

  // The 5 s begin once the channel is open; the opening itself is limited by ctx.
  auto [bounded, cancel] = pctx::WithTimeout(ctx, kDialAnswerWait);
  pctx::ScopedCancel done(cancel);
  auto first = early ? std::move(*early) : dc->Read(bounded);
  if (!first.ok()) {
    if (bounded.Done()) return waitError(ctx, bounded);
    return errors::Wrap(first.error(), "read dial response");
  }
  DialChannelResponse res;
  std::string_view text = first->data;
  // Feeds the decoder from the one message already read and returns 0 at its end. With 100 bytes
  // and a 64-byte buffer, the reads give 64, 36 and then 0. The text points into first, which must
  // outlive the decoding.
  json::Decoder dec([&](char* buf, size_t cap) -> Result<size_t> {
    size_t n = std::min(cap, text.size());
    std::memcpy(buf, text.data(), n);
    text.remove_prefix(n);
    return n;
  });
  if (Error err = dec.Decode(res); !err.ok()) return errors::Wrap(err, "read dial response");
  log_.Debug(lctx, "dial response", slog::Field("res", res));
  // The agent's refusal is returned without a wrapper, so its text starts with the dial error
  // itself.
  if (Error err = res.AsError(); !err.ok()) return err;

  auto c = std::make_unique<dataChannelConn>(dc, Addr{std::string(network), std::string(address)});
  log_.Debug(lctx, "dial channel ready");
  return c;
}

Result<std::optional<CandidatePair>> Dialer::Candidates(const Context& ctx) {
  auto type = rtc_->SelectedLocalCandidateType(ctx);
  if (!type.ok()) return type.error();
  // An empty type means that no pair has been selected yet, which is not an error.
  if (type->empty()) return std::optional<CandidatePair>();
  return std::optional<CandidatePair>(CandidatePair{*type});
}

Error Dialer::Close() {
  // Empties the list first, so a state handler triggered by the close below finds nothing left to
  // do.
  closers_->CloseAll();
  rtc_->Close();
  return {};
}

int Dialer::ActiveConnections() {
  std::lock_guard lk(closers_->mu);
  int n = 0;
  for (const auto& w : closers_->list) {
    auto ch = w.lock();
    // The control channel is left out, and a channel still closing counts as active. With the
    // control channel, two open streams and one closed, the result is 2.
    if (ch && ch != ctrl_ && ch->State() != webrtc::ChannelState::kClosed) ++n;
  }
  return n;
}

size_t Dialer::TrackedChannels() {
  std::lock_guard lk(closers_->mu);
  // The raw list size, dead entries included: after one stream is opened and closed this can be 2
  // while ActiveConnections gives 0.
  return closers_->list.size();
}

}  // namespace jovix::wsnet
