// Data-channel throughput (32 KiB messages, sender paused above 1 MiB
// buffered until the low event at 512 KiB) and 1-byte echo round trips
// between two processes; run both ends with run.sh, which puts them in two
// network namespaces. The offering end prints the figures.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/interop/webrtc/peer_lib.h"

using namespace jovix;
using namespace jovix::testpeer;
namespace context = jovix::platform::context;
using Clock = std::chrono::steady_clock;

namespace {

// err defaults to an ok Error, so callers without one get the message alone.
[[noreturn]] void Die(const std::string& what, const Error& err = {}) {
  std::fprintf(stderr, "webrtc_bench: %s%s%s\n", what.c_str(), !err.ok() ? ": " : "",
               !err.ok() ? err.text().c_str() : "");
  std::exit(1);
}

// Hands channels from the OnDataChannel callback to main. They can arrive in either order and
// before or after Wait is called, so each is stored under its label and Wait tests the map rather
// than relying on the notification.
struct Inbox {
  std::mutex mu;
  std::condition_variable cv;
  std::map<std::string, std::shared_ptr<rtc::DataChannel>> by_label;
  std::shared_ptr<rtc::DataChannel> Wait(const std::string& label) {
    std::unique_lock lk(mu);
    if (!cv.wait_for(lk, std::chrono::seconds(15), [&] { return by_label.count(label) > 0; }))
      Die("no channel " + label);
    return by_label[label];
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string role, listen, connect;
  size_t bytes = 256u << 20;
  int echoes = 2000;
  // Flags are read in pairs. Both ends need the same --bytes and --echoes, since the answering end
  // counts to its own values.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--role") role = v;
    else if (k == "--listen") listen = v;
    else if (k == "--connect") connect = v;
    else if (k == "--bytes") bytes = std::stoull(v);
    else if (k == "--echoes") echoes = std::stoi(v);
    else Die("unknown flag " + k);
  }
  bool offerer = role == "offer";
  auto ctx = context::WithTimeout(context::Background(), std::chrono::minutes(5)).first;
  // Declared before the peer connection so that it is destroyed after it: the callback holds a
  // reference to inbox.
  Inbox inbox;
  auto factory = rtc::Factory::Create();
  if (!factory.ok()) Die("factory", factory.error());
  auto pc = rtc::PeerConnection::Create(*factory, {});
  if (!pc.ok()) Die("peer connection", pc.error());
  (*pc)->OnDataChannel([&](std::shared_ptr<rtc::DataChannel> ch) {
    std::lock_guard lk(inbox.mu);
    inbox.by_label[ch->Label()] = ch;
    inbox.cv.notify_all();
  });
  std::shared_ptr<rtc::DataChannel> bulk, echo;
  if (offerer) {
    // The channels are created before negotiation so that the offer already covers data channels.
    bulk = *(*pc)->CreateDataChannel("bulk", {"", true});
    echo = *(*pc)->CreateDataChannel("echo", {"", true});
  }
  auto stream = listen.empty() ? DialTcp(ctx, connect) : AcceptTcp(ctx, listen);
  if (!stream.ok()) Die("signalling", stream.error());
  Signal sig(std::move(stream).value());
  Negotiation neg(**pc, sig, offerer);
  if (Error e = neg.Run(ctx); !e.ok()) Die("connect", e);

  if (offerer) {
    if (Error e = bulk->WaitOpen(ctx); !e.ok()) Die("bulk open", e);
    if (Error e = echo->WaitOpen(ctx); !e.ok()) Die("echo open", e);
    std::string data(bytes, 'x');
    auto t0 = Clock::now();
    if (Error e = SendFlowControlled(ctx, *bulk, data); !e.ok()) Die("send", e);
    // The clock stops at the receiver's reply, not when sending returns, since data can still be
    // buffered at that point.
    auto done = bulk->Read(ctx);  // the receiver's count once all arrived
    if (!done.ok()) Die("bulk ack", done.error());
    double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    // MB here is 10^6 bytes and MiB is 2^20: the default 256 MiB in 2 s prints 134.2 MB/s.
    std::printf("throughput: %.1f MB/s (%zu MiB in 32 KiB messages, %.2f s)\n", bytes / secs / 1e6,
                bytes >> 20, secs);

    std::vector<double> rtts;
    rtts.reserve(echoes);
    for (int i = 0; i < echoes; ++i) {
      auto s = Clock::now();
      if (Error e = echo->Send("e"); !e.ok()) Die("echo send", e);
      auto m = echo->Read(ctx);
      if (!m.ok()) Die("echo read", m.error());
      rtts.push_back(std::chrono::duration<double, std::micro>(Clock::now() - s).count());
    }
    std::sort(rtts.begin(), rtts.end());
    // Indexes into the sorted times: 2000 rounds give 1000 for the median and 1980 for p99, which
    // leaves 19 samples above it.
    std::printf("echo rtt (1 byte, %d rounds): median %.0f us, p99 %.0f us, min %.0f us\n", echoes,
                rtts[rtts.size() / 2], rtts[rtts.size() * 99 / 100], rtts.front());
    // Gets the figures out before teardown, as stdout may be block-buffered when redirected.
    std::fflush(stdout);
    bulk->Close();
    echo->Close();
  } else {
    auto b = inbox.Wait("bulk");
    auto e = inbox.Wait("echo");
    size_t got = 0;
    while (got < bytes) {
      auto m = b->Read(ctx);
      if (!m.ok()) Die("bulk read", m.error());
      got += m->data.size();
    }
    if (Error err = b->Send(std::to_string(got)); !err.ok()) Die("ack", err);
    // A failed read ends the loop quietly because the offering end may already have closed. The
    // read after the loop keeps this process and its connection up for at most five more seconds,
    // so that the last echo has time to leave.
    for (int i = 0; i < echoes; ++i) {
      auto m = e->Read(ctx);
      if (!m.ok()) break;
      if (Error err = e->Send(m->data); !err.ok()) Die("echo", err);
    }
    (void)e->Read(context::WithTimeout(ctx, std::chrono::seconds(5)).first);
  }
  return 0;
}
