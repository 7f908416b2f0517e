// Two peer connections in one process joined over a real interface, for the
// tests that need a link. They run only inside a network namespace of their
// own (the library ignores loopback), where JOVIX_LINK_TESTS is set.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/context/context.h"
#include "platform/webrtc/peer_connection.h"

namespace jovix::wsnet::testing {

using namespace std::chrono_literals;

// Only the variable's presence counts, so an empty value enables the tests too.
inline bool LinkTestsEnabled() { return std::getenv("JOVIX_LINK_TESTS") != nullptr; }

// GTEST_SKIP returns from the function it expands in, so this belongs directly in the test body;
// in a helper it would leave only the helper.
#define JOVIX_NEEDS_LINK()                                            \
  do {                                                                \
    if (!::jovix::wsnet::testing::LinkTestsEnabled())                 \
      GTEST_SKIP() << "needs a network namespace (JOVIX_LINK_TESTS)"; \
  } while (0)

// The cancel function is dropped, so callers rely on the deadline to end the context.
inline Context Within(std::chrono::milliseconds d) {
  return platform::context::WithTimeout(platform::context::Background(), d).first;
}

// Channels the answering side receives.
struct Inbox {
  // Guards got, which a connection callback fills while the test thread waits.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::shared_ptr<platform::webrtc::DataChannel>> got;
  // Hands channels out in order of arrival, or null once d has passed. The predicate also finds a
  // channel that came before the call.
  std::shared_ptr<platform::webrtc::DataChannel> Next(std::chrono::milliseconds d = 10s) {
    std::unique_lock lk(mu);
    if (!cv.wait_for(lk, d, [&] { return !got.empty(); })) return nullptr;
    auto ch = got.front();
    got.erase(got.begin());
    return ch;
  }
};

// The inbox is declared first and so destroyed last, after the connection whose callback writes to
// it. The factories likewise outlive the connections made from them.
struct LinkPair {
  Inbox inbox;
  std::shared_ptr<platform::webrtc::Factory> fa = *platform::webrtc::Factory::Create();
  std::shared_ptr<platform::webrtc::Factory> fb = *platform::webrtc::Factory::Create();
  std::unique_ptr<platform::webrtc::PeerConnection> a =
      *platform::webrtc::PeerConnection::Create(fa, {});
  std::unique_ptr<platform::webrtc::PeerConnection> b =
      *platform::webrtc::PeerConnection::Create(fb, {});

  LinkPair() {
    // Candidates go straight to the other side, in place of a signalling channel, and a rejected
    // one is ignored.
    a->OnLocalCandidate([this](const std::string& c) { (void)b->AddRemoteCandidate(c); });
    b->OnLocalCandidate([this](const std::string& c) { (void)a->AddRemoteCandidate(c); });
    b->OnDataChannel([this](std::shared_ptr<platform::webrtc::DataChannel> ch) {
      std::lock_guard lk(inbox.mu);
      inbox.got.push_back(std::move(ch));
      inbox.cv.notify_all();
    });
  }

  // One 15 s deadline covers the whole exchange. Each side applies its own description before the
  // peer receives it.
  void Connect() {
    auto ctx = Within(15s);
    auto offer = a->CreateOffer(ctx);
    ASSERT_TRUE(offer.ok()) << offer.error().text();
    ASSERT_TRUE(a->SetLocalDescription(ctx, *offer).ok());
    ASSERT_TRUE(b->SetRemoteDescription(ctx, *offer).ok());
    auto answer = b->CreateAnswer(ctx);
    ASSERT_TRUE(answer.ok()) << answer.error().text();
    ASSERT_TRUE(b->SetLocalDescription(ctx, *answer).ok());
    ASSERT_TRUE(a->SetRemoteDescription(ctx, *answer).ok());
    ASSERT_TRUE(a->WaitConnected(ctx).ok());
    ASSERT_TRUE(b->WaitConnected(ctx).ok());
  }

  // Connects with one proxy channel: the dialer's end, open, and the end the
  // answering side received.
  void ConnectWithProxyChannel(std::shared_ptr<platform::webrtc::DataChannel>& dialer,
                               std::shared_ptr<platform::webrtc::DataChannel>& answerer) {
    // Created before the offer, so that the offer already negotiates data channels.
    dialer = *a->CreateDataChannel("proxy", {"tcp:127.0.0.1:22", true});
    // A fatal failure inside Connect returns only from Connect; the wrapper ends this function as
    // well.
    ASSERT_NO_FATAL_FAILURE(Connect());
    answerer = inbox.Next();
    ASSERT_TRUE(answerer);
    ASSERT_TRUE(dialer->WaitOpen(Within(5s)).ok());
  }
};

}  // namespace jovix::wsnet::testing
