#include "platform/webrtc/peer_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace jovix::platform::webrtc {
namespace {

using namespace std::chrono_literals;

// Uses EXPECT because ASSERT can't be used in a function that returns a value.
std::shared_ptr<Factory> MakeFactory() {
  auto f = Factory::Create();
  EXPECT_TRUE(f.ok()) << f.error().text();
  return *f;
}

std::unique_ptr<PeerConnection> MakePc(const std::shared_ptr<Factory>& f, Config cfg = {}) {
  auto pc = PeerConnection::Create(f, std::move(cfg));
  EXPECT_TRUE(pc.ok()) << pc.error().text();
  return std::move(pc).value();
}

Context Timeout(std::chrono::milliseconds d) {
  auto [ctx, cancel] = context::WithTimeout(context::Background(), d);
  return ctx;  // ends at its deadline
}

const char* kCandidate =
    "candidate:1467250027 1 udp 2122260223 10.0.0.1 46243 typ host generation 0 ufrag abcd "
    "network-id 1";

// Rows where two rules could apply pin down their order, such as disconnected ICE with failed DTLS
// giving kFailed. Others pin the fall-through to kNew, such as connected ICE with closed DTLS.
TEST(DeriveState, FollowsIceAndDtls) {
  struct Case {
    IceState ice;
    DtlsState dtls;
    State want;
  } cases[] = {
      {IceState::kNew, DtlsState::kNew, State::kNew},
      {IceState::kChecking, DtlsState::kNew, State::kNew},
      {IceState::kChecking, DtlsState::kConnecting, State::kConnecting},
      {IceState::kConnected, DtlsState::kConnecting, State::kNew},
      {IceState::kConnected, DtlsState::kConnected, State::kConnected},
      {IceState::kCompleted, DtlsState::kConnected, State::kConnected},
      {IceState::kDisconnected, DtlsState::kConnected, State::kDisconnected},
      {IceState::kFailed, DtlsState::kConnected, State::kFailed},
      {IceState::kConnected, DtlsState::kFailed, State::kFailed},
      {IceState::kDisconnected, DtlsState::kFailed, State::kFailed},
      {IceState::kConnected, DtlsState::kClosed, State::kNew},
      {IceState::kClosed, DtlsState::kConnected, State::kClosed},
  };
  for (const auto& c : cases) {
    // A mismatch prints the enum positions, for example "2/1" for ICE connected with DTLS
    // connecting.
    EXPECT_EQ(DeriveState(c.ice, c.dtls), c.want) << int(c.ice) << "/" << int(c.dtls);
  }
  EXPECT_STREQ(StateName(State::kDisconnected), "disconnected");
}

TEST(PeerConnection, OfferCarriesTheDataSection) {
  auto f = MakeFactory();
  auto pc = MakePc(f);
  auto ch = pc->CreateDataChannel("control", {"control", true});
  ASSERT_TRUE(ch.ok());
  EXPECT_EQ((*ch)->Label(), "control");
  EXPECT_EQ((*ch)->Protocol(), "control");
  EXPECT_EQ((*ch)->State(), ChannelState::kConnecting);
  auto offer = pc->CreateOffer(Timeout(5s));
  ASSERT_TRUE(offer.ok()) << offer.error().text();
  EXPECT_EQ(offer->type, "offer");
  EXPECT_NE(offer->sdp.find("m=application"), std::string::npos);
  ASSERT_TRUE(pc->SetLocalDescription(Timeout(5s), *offer).ok());
  auto local = pc->LocalDescription();
  ASSERT_TRUE(local);
  EXPECT_EQ(local->type, "offer");
  EXPECT_FALSE(pc->RemoteDescription());
  EXPECT_EQ(pc->GetState(), State::kNew);
  auto type = pc->SelectedLocalCandidateType(Timeout(5s));
  ASSERT_TRUE(type.ok());
  EXPECT_EQ(*type, "");
}

TEST(TakeDtlsServerRole, OnlyWhenTheOfferLeavesTheChoice) {
  const std::string one = "m=application 9\r\na=setup:";
  struct Case {
    std::string offer, answer, want;
  } cases[] = {
      {one + "actpass\r\n", one + "active\r\n", one + "passive\r\n"},
      {one + "actpass", one + "active", one + "passive"},
      {one + "actpass\r\n" + one + "actpass\r\n", one + "active\r\n" + one + "active\r\n",
       one + "passive\r\n" + one + "passive\r\n"},
      // The offerer chose: the answer must take the other role.
      {one + "passive\r\n", one + "active\r\n", one + "active\r\n"},
      {one + "active\r\n", one + "passive\r\n", one + "passive\r\n"},
      {one + "actpass\r\n" + one + "passive\r\n", one + "active\r\n" + one + "active\r\n",
       one + "active\r\n" + one + "active\r\n"},
      // No role offered at all.
      {"m=application 9\r\n", one + "active\r\n", one + "active\r\n"},
      {one + "actpass\r\n", one + "passive\r\n", one + "passive\r\n"},
      {one + "actpass\r\n", one + "activeish\r\n", one + "activeish\r\n"},
  };
  for (const auto& c : cases) {
    std::string answer = c.answer;
    TakeDtlsServerRole(c.offer, answer);
    EXPECT_EQ(answer, c.want) << c.offer << " / " << c.answer;
  }
}

// Our answer to an offer that leaves the DTLS role open takes the server
// role, and both ends accept it.
TEST(PeerConnection, AnswerTakesTheDtlsServerRole) {
  auto fa = MakeFactory(), fb = MakeFactory();
  auto a = MakePc(fa), b = MakePc(fb);
  auto ch = a->CreateDataChannel("control", {"control", true});
  ASSERT_TRUE(ch.ok());
  auto offer = a->CreateOffer(Timeout(5s));
  ASSERT_TRUE(offer.ok()) << offer.error().text();
  EXPECT_NE(offer->sdp.find("a=setup:actpass"), std::string::npos);
  ASSERT_TRUE(a->SetLocalDescription(Timeout(5s), *offer).ok());
  ASSERT_TRUE(b->SetRemoteDescription(Timeout(5s), *offer).ok());
  auto answer = b->CreateAnswer(Timeout(5s));
  ASSERT_TRUE(answer.ok()) << answer.error().text();
  EXPECT_NE(answer->sdp.find("a=setup:passive"), std::string::npos) << answer->sdp;
  EXPECT_EQ(answer->sdp.find("a=setup:active"), std::string::npos) << answer->sdp;
  Error err = b->SetLocalDescription(Timeout(5s), *answer);
  ASSERT_TRUE(err.ok()) << err.text();
  err = a->SetRemoteDescription(Timeout(5s), *answer);
  ASSERT_TRUE(err.ok()) << err.text();
  auto local = b->LocalDescription();
  ASSERT_TRUE(local);
  EXPECT_NE(local->sdp.find("a=setup:passive"), std::string::npos);
}

// Nothing is gathered before the local description; after it, the wait ends
// with the first candidate handled, or with gathering over on a machine
// without networks.
TEST(PeerConnection, WaitLocalCandidateFollowsGathering) {
  auto f = MakeFactory();
  auto pc = MakePc(f);
  std::atomic<int> handled{0};
  pc->OnLocalCandidate([&](const std::string&) {
    std::this_thread::sleep_for(20ms);  // a slow handler is still waited for
    handled++;
  });
  auto ch = pc->CreateDataChannel("control", {"control", true});
  ASSERT_TRUE(ch.ok());
  EXPECT_FALSE(pc->WaitLocalCandidate(Timeout(100ms)));
  auto offer = pc->CreateOffer(Timeout(5s));
  ASSERT_TRUE(offer.ok()) << offer.error().text();
  ASSERT_TRUE(pc->SetLocalDescription(Timeout(5s), *offer).ok());
  ASSERT_TRUE(pc->WaitLocalCandidate(Timeout(10s)));
  EXPECT_TRUE(pc->WaitLocalCandidate(Timeout(10s)));  // and it stays so
}

TEST(PeerConnection, WaitLocalCandidateEndsWithTheClose) {
  auto f = MakeFactory();
  auto pc = MakePc(f);
  std::thread closer([&] {
    std::this_thread::sleep_for(50ms);
    pc->Close();
  });
  EXPECT_FALSE(pc->WaitLocalCandidate(Timeout(30s)));
  closer.join();
}

// Malformed input from a peer is an error value: never a crash or a failed
// library check. The valid offer is mutated many ways.
TEST(PeerConnection, MalformedDescriptionsAreErrors) {
  auto f = MakeFactory();
  std::string good;
  {
    auto pc = MakePc(f);
    ASSERT_TRUE(pc->CreateDataChannel("c", {}).ok());
    auto offer = pc->CreateOffer(Timeout(5s));
    ASSERT_TRUE(offer.ok());
    good = offer->sdp;
  }
  for (SessionDescription d : std::vector<SessionDescription>{{"offer", ""},
                                                              {"offer", "garbage"},
                                                              {"offer", "v=0"},
                                                              {"bogus", good},
                                                              {"", good},
                                                              {"rollback", good},
                                                              {"answer", good},
                                                              {"pranswer", "v=1\r\n"}}) {
    auto pc = MakePc(f);
    EXPECT_FALSE(pc->SetRemoteDescription(Timeout(5s), d).ok())
        << d.type << " " << d.sdp.substr(0, 20);
  }
  std::mt19937 rng(1234);
  auto pc = MakePc(f);
  int accepted = 0;
  for (int i = 0; i < 400; ++i) {
    std::string sdp = good;
    switch (i % 4) {
      case 0: sdp.resize(rng() % sdp.size()); break;  // truncated
      case 1:                                         // bytes overwritten
        for (int k = 0; k < 4; ++k) sdp[rng() % sdp.size()] = static_cast<char>(rng() % 256);
        break;
      case 2: {  // a line removed
        auto at = sdp.find("\r\n", rng() % sdp.size());
        auto next = at == std::string::npos ? at : sdp.find("\r\n", at + 2);
        if (next != std::string::npos) sdp.erase(at, next - at);
        break;
      }
      case 3:  // a line duplicated with a twist
        sdp.insert(rng() % sdp.size(),
                   "\r\na=candidate:x\r\nm=application 0 UDP/DTLS/SCTP webrtc-datachannel\r\n");
        break;
    }
    Error err = pc->SetRemoteDescription(Timeout(5s), {"offer", sdp});
    if (err.ok()) {
      ++accepted;
      pc = MakePc(f);  // a fresh one for the next input
    }
  }
  EXPECT_LT(accepted, 400);
}

TEST(PeerConnection, MalformedCandidatesAreErrors) {
  auto f = MakeFactory();
  auto pc = MakePc(f);
  for (const std::string& c :
       {std::string(""), std::string("candidate:"), std::string("candidate:1 1 udp"),
        std::string("candidate:1 1 udp 2122260223 10.0.0.1 notaport typ host"),
        std::string("candidate:1 1 udp 1 10.0.0.1 1 typ bogus"), std::string("a=rtcp:9"),
        std::string("candidate:") + std::string(70000, 'x'), std::string("not a candidate")}) {
    EXPECT_FALSE(pc->AddRemoteCandidate(c).ok()) << c.substr(0, 40);
  }
  // A well-formed one is held until the remote description comes.
  EXPECT_TRUE(pc->AddRemoteCandidate(kCandidate).ok());
  std::mt19937 rng(99);
  for (int i = 0; i < 500; ++i) {
    std::string c = kCandidate;
    for (int k = 0; k < 3; ++k) c[10 + rng() % (c.size() - 10)] = static_cast<char>(rng() % 256);
    (void)pc->AddRemoteCandidate(c);  // either outcome, but no crash
  }
}

TEST(PeerConnection, HeldCandidatesSurviveAnAppliedOffer) {
  auto f = MakeFactory();
  auto offerer = MakePc(f);
  ASSERT_TRUE(offerer->CreateDataChannel("c", {}).ok());
  auto offer = offerer->CreateOffer(Timeout(5s));
  ASSERT_TRUE(offer.ok());
  auto answerer = MakePc(f);
  EXPECT_TRUE(answerer->AddRemoteCandidate(kCandidate).ok());
  ASSERT_TRUE(answerer->SetRemoteDescription(Timeout(5s), *offer).ok());
  EXPECT_TRUE(answerer->AddRemoteCandidate(kCandidate).ok());
  auto answer = answerer->CreateAnswer(Timeout(5s));
  ASSERT_TRUE(answer.ok()) << answer.error().text();
  EXPECT_EQ(answer->type, "answer");
  auto remote = answerer->RemoteDescription();
  ASSERT_TRUE(remote);
  EXPECT_NE(remote->sdp.find("a=candidate:1467250027"), std::string::npos) << remote->sdp;
}

TEST(PeerConnection, IceServerRecordsNeverCrash) {
  auto f = MakeFactory();
  std::vector<std::vector<std::string>> url_sets = {
      {""},
      {"http://x"},
      {"turn:"},
      {"stun:"},
      {"turn:host:99999"},
      {"stun:host?transport=tcp"},
      {"turn:[::1"},
      {"turns:host:5349?transport=udp"},
      {"turn:host:3478?transport=sctp"},
      {"stun:stun.example.com:3478", "turn:10.0.0.1:3478?transport=tcp"},
      {},
      {"turn:host:80"},
      {"turn:127.0.0.1:3478?transport=tcp"},
      {std::string(5000, 's')}};
  for (const auto& urls : url_sets) {
    for (int cred = 0; cred < 3; ++cred) {
      Config cfg;
      IceServer s;
      s.urls = urls;
      if (cred == 1) s = IceServer::Password(urls, "u", "p");
      if (cred == 2) {
        s.username = "u";
        s.credential.text = R"({"macKey":"k"})";
        s.credential_type = CredentialType::kOAuth;
      }
      cfg.ice_servers = {s};
      cfg.policy = cred == 1 ? TransportPolicy::kRelay : TransportPolicy::kAll;
      cfg.network = cred == 2 ? NetworkMode::kTcp : NetworkMode::kUdp4;
      auto pc = PeerConnection::Create(f, cfg);
      if (pc.ok()) {
        EXPECT_EQ((*pc)->GetConfig().ice_servers.size(), 1u);
      } else {
        EXPECT_FALSE(pc.error().text().empty());
      }
    }
  }
}

// Records as a peer might send them, mangled: whatever decodes must give a
// connection or an error, never a crash.
TEST(PeerConnection, MangledIceServerJsonNeverCrashes) {
  auto f = MakeFactory();
  const std::string good =
      R"([{"urls":["turn:10.0.0.1:3478?transport=tcp","stun:10.0.0.1"],"username":"u","credential":"p"}])";
  std::mt19937 rng(7);
  const std::string alphabet = "{}[]\":,0123456789abcdefstunr?=&.:/@[]- \\\x00\xff";
  int decoded = 0;
  for (int i = 0; i < 300; ++i) {
    std::string text = good;
    for (int k = 0; k < 1 + i % 3; ++k)
      text[rng() % text.size()] = alphabet[rng() % alphabet.size()];
    std::vector<IceServer> servers;
    if (!json::Unmarshal(text, servers).ok()) continue;
    ++decoded;
    Config cfg;
    cfg.ice_servers = servers;
    auto pc = PeerConnection::Create(f, cfg);
    if (pc.ok()) {
      ASSERT_TRUE((*pc)->CreateDataChannel("c", {}).ok());
    }
  }
  EXPECT_GT(decoded, 0);
}

TEST(PeerConnection, WaitsEndWithTheContextOrTheClose) {
  auto f = MakeFactory();
  auto pc = MakePc(f);
  auto ch = pc->CreateDataChannel("c", {}).value();
  auto [ctx, cancel] = context::WithTimeout(context::Background(), 50ms);
  EXPECT_TRUE(errors::Is(ch->Read(ctx).error(), context::DeadlineExceeded));
  EXPECT_TRUE(errors::Is(ch->WaitOpen(ctx), context::DeadlineExceeded));
  EXPECT_TRUE(errors::Is(pc->WaitConnected(ctx), context::DeadlineExceeded));
  EXPECT_FALSE(ch->Send("x").ok());  // not open yet

  // A blocked reader is released by the close of the connection.
  std::jthread reader(
      [&] { EXPECT_TRUE(errors::Is(ch->Read(context::Background()).error(), ErrChannelClosed)); });
  std::this_thread::sleep_for(20ms);
  pc->Close();
  reader.join();
  EXPECT_EQ(pc->GetState(), State::kClosed);
  EXPECT_FALSE(pc->WaitConnected(context::Background()).ok());
  EXPECT_TRUE(errors::Is(ch->WaitOpen(context::Background()), ErrChannelClosed));
  EXPECT_FALSE(pc->AddRemoteCandidate(kCandidate).ok());
}

// Objects may go in any order: each keeps what it needs alive.
TEST(PeerConnection, DestroyInAnyOrder) {
  for (int order = 0; order < 3; ++order) {
    auto f = MakeFactory();
    auto pc = MakePc(f);
    auto ch = pc->CreateDataChannel("c", {}).value();
    ASSERT_TRUE(pc->CreateOffer(Timeout(5s)).ok());
    if (order == 0) {
      f.reset();
      pc.reset();
      EXPECT_EQ(ch->State(), ChannelState::kClosed);
      EXPECT_FALSE(ch->Send("x").ok());
      ch.reset();
    } else if (order == 1) {
      ch.reset();
      f.reset();
      pc.reset();
    } else {
      pc.reset();
      ch.reset();
      f.reset();
    }
  }
  // Many factories one after another start and stop their threads cleanly.
  for (int i = 0; i < 5; ++i) MakePc(MakeFactory());
}

}  // namespace
}  // namespace jovix::platform::webrtc
