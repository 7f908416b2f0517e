// Test peer: connects to another peer (ours or an independent one) over TCP
// signalling inside a network namespace and runs one exchange, printing
// "state <name>", "selected <type>" and finally "ok" on standard output.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "tests/interop/webrtc/peer_lib.h"

using namespace jovix;
using namespace jovix::testpeer;
namespace errors = jovix::platform::errors;
namespace context = jovix::platform::context;

namespace {

// Any role other than "offer" acts as the answerer, and a non-empty listen address wins over
// connect. Both peers need the same scenario and the same bytes value, because the answerer reads
// until it has that many bytes; the default is 64 MiB, or 67,108,864.
struct Args {
  std::string role;  // offer | answer
  std::string listen, connect;
  std::string scenario = "full";
  std::vector<rtc::IceServer> servers;
  bool relay = false, tcp = false;
  std::string turn_dial;  // replace TURN/TCP connections by a TCP connection here
  size_t bytes = 64 << 20;
  int disconnected_ms = 5000, failed_ms = 25000;
};

// Flushes after each line because output to a pipe is otherwise held in a buffer, and whoever
// follows the states would see them late.
void Out(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string& what, const Error& err = {}) {
  std::fprintf(stderr, "peer: %s%s%s\n", what.c_str(), !err.ok() ? ": " : "",
               !err.ok() ? err.text().c_str() : "");
  std::fflush(stderr);
  std::_Exit(1);
}

void Check(const Error& err, const std::string& what) {
  if (!err.ok()) Fail(what, err);
}

// The fixed seed gives the same bytes on each run. Only whole blocks of 8 are filled: with n = 20,
// bytes 0 to 15 are random and 16 to 19 stay zero.
std::string Payload(size_t n) {
  std::string s(n, '\0');
  std::mt19937_64 rng(42);
  for (size_t i = 0; i + 8 <= n; i += 8) {
    uint64_t v = rng();
    std::memcpy(&s[i], &v, 8);
  }
  return s;
}

std::string ReadText(const Context& ctx, rtc::DataChannel& ch, const std::string& what) {
  auto m = ch.Read(ctx);
  if (!m.ok()) Fail("read " + what, m.error());
  return m->data;
}

// Channels the answerer receives, by protocol.
struct Accepted {
  // Guards by_proto, which the OnDataChannel callback in main fills while Wait looks for an entry.
  std::mutex mu;
  std::condition_variable cv;
  std::map<std::string, std::shared_ptr<rtc::DataChannel>> by_proto;
  std::shared_ptr<rtc::DataChannel> Wait(const Context& ctx, const std::string& proto) {
    std::unique_lock lk(mu);
    // Waits in steps of 50 ms because an expiring context does not signal cv. Testing with count
    // first matters: operator[] on a missing protocol would insert a null channel.
    while (!by_proto.count(proto)) {
      if (ctx.Done()) Fail("no channel " + proto);
      cv.wait_for(lk, std::chrono::milliseconds(50));
    }
    return by_proto[proto];
  }
};

void OffererFull(const Context& ctx, const Args& a, rtc::DataChannel& control,
                 rtc::DataChannel& proxy, rtc::DataChannel& unordered) {
  Check(control.WaitOpen(ctx), "control open");
  Check(control.Send("a"), "ping");
  if (ReadText(ctx, control, "pong") != "a") Fail("control echo mismatch");
  Out("control ok");

  Check(proxy.WaitOpen(ctx), "proxy open");
  std::string data = Payload(a.bytes);
  Check(SendFlowControlled(ctx, proxy, data), "send bulk");
  std::string digest = ReadText(ctx, proxy, "digest");
  if (digest != Sha256Hex(data)) Fail("digest mismatch: " + digest);
  Out("bulk ok");

  Check(unordered.WaitOpen(ctx), "unordered open");
  if (unordered.Ordered()) Fail("unordered channel reports ordered");
  for (uint32_t i = 0; i < 200; ++i) {
    std::string m(1000, static_cast<char>(i));
    std::memcpy(m.data(), &i, 4);
    Check(unordered.Send(m), "send unordered");
  }
  if (ReadText(ctx, unordered, "unordered count") != "200") Fail("unordered count");
  Out("unordered ok");

  proxy.Close();
  if (ReadText(ctx, control, "close report") != "proxy-closed") Fail("close not seen");
  Out("close ok");
}

void AnswererFull(const Context& ctx, const Args& a, Accepted& acc) {
  auto control = acc.Wait(ctx, "control");
  Check(control->Send(ReadText(ctx, *control, "ping")), "pong");

  // Looks the channel up by protocol because the offerer gives both proxy channels the same label.
  auto proxy = acc.Wait(ctx, "tcp:127.0.0.1:22");
  if (proxy->Label() != "proxy" || !proxy->Ordered()) Fail("proxy channel settings");
  std::string got;
  got.reserve(a.bytes);
  // Stops by byte count, as nothing in the stream marks its end. At 32 KiB a message, the default
  // 64 MiB takes 2048 reads.
  while (got.size() < a.bytes) {
    auto m = proxy->Read(ctx);
    if (!m.ok()) Fail("read bulk", m.error());
    if (m->data.size() > 32 * 1024) Fail("message larger than sent");
    got += m->data;
  }
  Check(proxy->Send(Sha256Hex(got)), "send digest");

  auto unordered = acc.Wait(ctx, "udp:127.0.0.1:53");
  if (unordered->Ordered()) Fail("unordered channel reports ordered");
  std::vector<bool> seen(200);
  for (int i = 0; i < 200; ++i) {
    std::string m = ReadText(ctx, *unordered, "unordered");
    uint32_t idx;
    std::memcpy(&idx, m.data(), 4);
    // The range test must come before seen[idx], which does no bounds check. The seen test catches
    // duplicates, so 200 accepted messages mean that none is missing, whatever their order.
    if (m.size() != 1000 || idx >= 200 || seen[idx]) Fail("bad unordered message");
    seen[idx] = true;
  }
  Check(unordered->Send("200"), "send count");

  // No data is due after the digest, so this read must fail, and with the channel-closed error in
  // particular; a timeout or another error counts as a failure.
  auto end = proxy->Read(ctx);
  if (end.ok() || !errors::Is(end.error(), rtc::ErrChannelClosed)) Fail("proxy close not reported");
  Check(control->Send("proxy-closed"), "report close");
  // Give the offerer time to read the report; its close ends the wait early.
  auto [wait, stop] = context::WithTimeout(ctx, std::chrono::seconds(5));
  (void)control->Read(wait);
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    auto val = [&]() -> std::string {
      if (i + 1 >= argc) Fail("missing value for " + k);
      return argv[++i];
    };
    if (k == "--role") a.role = val();
    else if (k == "--listen") a.listen = val();
    else if (k == "--connect") a.connect = val();
    else if (k == "--scenario") a.scenario = val();
    else if (k == "--ice") {
      // url[,user,pass]
      std::string v = val();
      auto c1 = v.find(',');
      auto c2 = c1 == std::string::npos ? c1 : v.find(',', c1 + 1);
      std::string user = c1 == std::string::npos ? "" : v.substr(c1 + 1, c2 - c1 - 1);
      std::string pass = c2 == std::string::npos ? "" : v.substr(c2 + 1);
      a.servers.push_back(rtc::IceServer::Password({v.substr(0, c1)}, user, pass));
    } else if (k == "--relay") a.relay = true;
    else if (k == "--tcp") a.tcp = true;
    else if (k == "--turn-dial") a.turn_dial = val();
    else if (k == "--bytes") a.bytes = std::stoull(val());
    else if (k == "--disconnected-ms") a.disconnected_ms = std::stoi(val());
    else if (k == "--failed-ms") a.failed_ms = std::stoi(val());
    else Fail("unknown flag " + k);
  }
  bool offerer = a.role == "offer";
  auto [ctx, cancel] = context::WithTimeout(context::Background(), std::chrono::seconds(120));

  auto factory = rtc::Factory::Create();
  if (!factory.ok()) Fail("factory", factory.error());
  rtc::Config cfg;
  cfg.ice_servers = a.servers;
  cfg.policy = a.relay ? rtc::TransportPolicy::kRelay : rtc::TransportPolicy::kAll;
  cfg.network = a.tcp ? rtc::NetworkMode::kTcp : rtc::NetworkMode::kUdp4;
  cfg.disconnected_timeout = std::chrono::milliseconds(a.disconnected_ms);
  cfg.failed_timeout = std::chrono::milliseconds(a.failed_ms);
  std::atomic<int> dials{0};
  if (!a.turn_dial.empty()) {
    cfg.tcp_dialer = [&a, &dials](const Context& dctx, const std::string&,
                                  uint16_t) -> Result<std::unique_ptr<rtc::ByteStream>> {
      auto s = DialTcp(dctx, a.turn_dial);
      if (!s.ok()) return s.error();
      dials++;
      return std::unique_ptr<rtc::ByteStream>(std::move(s).value());
    };
  }
  auto pc = rtc::PeerConnection::Create(*factory, cfg);
  if (!pc.ok()) Fail("peer connection", pc.error());
  (*pc)->OnStateChange([](rtc::State s) { Out(std::string("state ") + rtc::StateName(s)); });
  Accepted acc;
  (*pc)->OnDataChannel([&acc](std::shared_ptr<rtc::DataChannel> ch) {
    std::lock_guard lk(acc.mu);
    acc.by_proto[ch->Protocol()] = ch;
    acc.cv.notify_all();
  });

  std::shared_ptr<rtc::DataChannel> control, proxy, unordered;
  if (offerer) {
    auto mk = [&](const std::string& label, const std::string& proto, bool ordered) {
      auto ch = (*pc)->CreateDataChannel(label, {proto, ordered});
      if (!ch.ok()) Fail("create channel", ch.error());
      return *ch;
    };
    control = mk("control", "control", true);
    if (a.scenario == "full") {
      proxy = mk("proxy", "tcp:127.0.0.1:22", true);
      unordered = mk("proxy", "udp:127.0.0.1:53", false);
    }
  }

  auto stream = a.listen.empty() ? DialTcp(ctx, a.connect) : AcceptTcp(ctx, a.listen);
  if (!stream.ok()) Fail("signalling", stream.error());
  Signal sig(std::move(stream).value());
  {
    Negotiation neg(**pc, sig, offerer);
    Check(neg.Run(ctx), "connect");
    auto type = (*pc)->SelectedLocalCandidateType(ctx);
    if (!type.ok()) Fail("stats", type.error());
    Out("selected " + *type);
    if (!a.turn_dial.empty()) Out("dials " + std::to_string(dials.load()));

    if (a.scenario == "full") {
      if (offerer) OffererFull(ctx, a, *control, *proxy, *unordered);
      else AnswererFull(ctx, a, acc);
    } else if (a.scenario == "echo") {
      if (offerer) {
        Check(control->WaitOpen(ctx), "control open");
        Check(control->Send("hello"), "send");
        if (ReadText(ctx, *control, "echo") != "hello") Fail("echo mismatch");
      } else {
        auto ch = acc.Wait(ctx, "control");
        Check(ch->Send(ReadText(ctx, *ch, "hello")), "echo");
        auto [wait, stop] = context::WithTimeout(ctx, std::chrono::seconds(5));
        (void)ch->Read(wait);
      }
    } else if (a.scenario == "hold") {
      // Stay connected until standard input closes, reporting state changes.
      int c;
      while ((c = std::getchar()) != EOF) {
      }
    } else {
      Fail("unknown scenario " + a.scenario);
    }
  }
  control.reset();
  proxy.reset();
  unordered.reset();
  {
    std::lock_guard lk(acc.mu);
    acc.by_proto.clear();
  }
  pc->reset();
  Out("ok");
  return 0;
}
